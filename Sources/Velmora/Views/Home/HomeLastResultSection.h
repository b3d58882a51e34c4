#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <functional>
#include <memory>

class QLabel;
class QMenu;

namespace velmora {

class AppState;
class CopyFeedbackController;
class VLInteractiveButton;
class VLLabel;
class VLTruncatedText;

// The last dictation's result on the Dictation home: "Last transcription"
// with the outcome badge and the word count, the outcome's detail, New
// Recording and Copy, and the text itself (at most 20 lines, selectable)
// with a context menu that inserts it again or copies it. A copy shows
// "Copied!" for a moment and refuses to copy again meanwhile.
class HomeLastResultSection : public QWidget {
    Q_OBJECT

public:
    static constexpr int textLineLimit = 20;
    // The most of a text laid out: far more than 20 lines of the widest
    // column hold, so a huge text costs no more than a long one.
    static constexpr qsizetype displayedTextLimit = 20000;

    HomeLastResultSection(AppState& appState, std::function<void()> onRecord,
                          ContinuousClock& clock, QWidget* parent = nullptr);
    ~HomeLastResultSection() override;

    void refresh();
    // Copies the last text unless the feedback of a copy is still showing.
    void copyLastTranscription();
    // The text box's context menu: "Insert at Cursor", "Copy".
    std::unique_ptr<QMenu> makeContextMenu();

    const CopyFeedbackController& copyFeedback() const { return *copyFeedback_; }
    VLInteractiveButton& newRecordingButton() const { return *newRecording_; }
    VLInteractiveButton& copyButton() const { return *copy_; }
    const QLabel& outcomeBadge() const { return *badge_; }
    const VLLabel& wordCount() const { return *words_; }
    const VLLabel& detail() const { return *detail_; }
    const VLTruncatedText& text() const { return *text_; }

private:
    QWidget* buildHeader(ContinuousClock& clock);
    QWidget* buildTextBox();
    void updateCopyButton();

    AppState& appState_;
    const std::function<void()> onRecord_;
    CopyFeedbackController* copyFeedback_;
    QLabel* badge_ = nullptr;
    VLLabel* words_ = nullptr;
    VLLabel* detail_ = nullptr;
    VLInteractiveButton* newRecording_ = nullptr;
    VLInteractiveButton* copy_ = nullptr;
    VLTruncatedText* text_ = nullptr;
};

} // namespace velmora
