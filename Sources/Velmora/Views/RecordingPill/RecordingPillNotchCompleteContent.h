#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QMenu;
class QPushButton;

namespace velmora {

class RecordingPillDismissButton;
class RecordingPillOverflowButton;
class VLLabel;
class VLTruncatedText;

// The notch pill once a dictation was delivered: the check mark with the
// phase label and a close button, the completion title unless it is
// "Done", the text (three lines at most, selectable), icon-only Copy,
// Insert and Open Transcripts with the overflow menu, and the completion
// detail when there is one.
class RecordingPillNotchCompleteContent final : public QWidget {
    Q_OBJECT

public:
    static constexpr int transcriptLineLimit = 3;

    // `fillActionsMenu` fills the transcript's context menu, `fillMoreMenu`
    // the overflow menu.
    RecordingPillNotchCompleteContent(ContinuousClock& clock,
                                      std::function<void(QMenu&)> fillActionsMenu,
                                      std::function<void(QMenu&)> fillMoreMenu,
                                      QWidget* parent = nullptr);

    void update(const QString& label, const QString& completionTitle,
                const QString& lastTranscription, const std::optional<QString>& completionDetail,
                const std::optional<QString>& interruptionNote = std::nullopt);

    VLLabel* completionTitleLabel() const { return title_; }
    VLTruncatedText* transcript() const { return transcript_; }
    VLTruncatedText* detailLabel() const { return detail_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* insertButton() const { return insert_; }
    QPushButton* openTranscriptsButton() const { return open_; }
    RecordingPillOverflowButton* overflowButton() const { return overflow_; }
    RecordingPillDismissButton* dismissButton() const { return dismiss_; }

private:
    VLLabel* label_;
    RecordingPillDismissButton* dismiss_;
    VLLabel* title_;
    VLTruncatedText* transcript_;
    QPushButton* copy_;
    QPushButton* insert_;
    QPushButton* open_;
    RecordingPillOverflowButton* overflow_;
    VLTruncatedText* detail_;
    bool hasTranscript_ = false;
};

} // namespace velmora
