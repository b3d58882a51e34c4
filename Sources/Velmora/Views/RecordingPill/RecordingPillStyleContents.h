#pragma once

#include <functional>
#include <utility>

namespace velmora {

class RecordingPillCompleteContent;
class RecordingPillErrorContent;
class RecordingPillNotchCompleteContent;
class RecordingPillNotchProcessingContent;
class RecordingPillNotchRecordingContent;
class RecordingPillPausedContent;
class RecordingPillProcessingContent;
class RecordingPillRecordingContent;

// One of the pill's contents, built the first time the pill shows or
// measures it. Under the application's style sheet every widget keeps
// several kilobytes of style rules, so an idle program holds only the
// contents a dictation needs the moment it starts and stops, in the style
// shown: the finished content comes while the first result is transcribed,
// the paused and failed ones when a recording first pauses or fails, the
// other style's when that style is first shown. The pill owns the content
// as its child.
template <typename Content>
class RecordingPillLazyContent {
public:
    // Implicit, so a set of contents is written as its builders.
    RecordingPillLazyContent(std::function<Content*()> build) : build_(std::move(build)) {}

    Content* get() const {
        if (!content_) {
            content_ = build_();
        }
        return content_;
    }
    // The content if built, else none.
    Content* ifBuilt() const { return content_; }

private:
    std::function<Content*()> build_;
    mutable Content* content_ = nullptr;
};

// What the pill shows in the panel style, one content per state after the
// start (the starting row is the same in both styles).
struct RecordingPillPanelContents {
    RecordingPillLazyContent<RecordingPillRecordingContent> recording;
    RecordingPillLazyContent<RecordingPillPausedContent> paused;
    RecordingPillLazyContent<RecordingPillProcessingContent> processing;
    RecordingPillLazyContent<RecordingPillCompleteContent> complete;
    RecordingPillLazyContent<RecordingPillErrorContent> error;
};

// What the pill shows in the notch style.
struct RecordingPillNotchContents {
    RecordingPillLazyContent<RecordingPillNotchRecordingContent> recording;
    RecordingPillLazyContent<RecordingPillPausedContent> paused;
    RecordingPillLazyContent<RecordingPillNotchProcessingContent> processing;
    RecordingPillLazyContent<RecordingPillNotchCompleteContent> complete;
    RecordingPillLazyContent<RecordingPillErrorContent> error;
};

} // namespace velmora
