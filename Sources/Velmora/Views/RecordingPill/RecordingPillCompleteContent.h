#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>
#include <optional>

class QLabel;
class QMenu;
class QPushButton;
class QStackedLayout;

namespace velmora {

class RecordingPillDismissButton;
class RecordingPillInlineStatus;
class VLTruncatedText;

// The panel pill once a dictation was delivered: a check mark and a close
// button, the text (four lines at most, selectable, with the transcript
// menu) on a surface that takes the pill's spare height, and the Copy and
// Insert buttons along the bottom; for an empty text a single
// "No speech detected" row. A text that was only copied shows a clipboard
// in place of the check mark, with the note saying so beside it.
class RecordingPillCompleteContent final : public QWidget {
    Q_OBJECT

public:
    static constexpr int transcriptLineLimit = 4;

    // `fillMenu` fills the transcript's context menu.
    RecordingPillCompleteContent(ContinuousClock& clock, std::function<void(QMenu&)> fillMenu,
                                 QWidget* parent = nullptr);

    // clipboardNote: what to say when the text was only copied; none when
    // it was delivered. interruptionNote: what cut the take short, said
    // first and whole, under a warning mark unless the text was only copied.
    void update(const QString& label, const QString& lastTranscription,
                const std::optional<QString>& clipboardNote = std::nullopt,
                const std::optional<QString>& interruptionNote = std::nullopt);

    bool showsCard() const;
    RecordingPillInlineStatus* emptyRow() const { return empty_; }
    VLTruncatedText* transcript() const { return transcript_; }
    QPushButton* copyButton() const { return copy_; }
    QPushButton* insertButton() const { return insert_; }
    RecordingPillDismissButton* dismissButton() const { return dismiss_; }
    QLabel* mark() const { return mark_; }
    VLTruncatedText* clipboardNote() const { return note_; }

private:
    QStackedLayout* forms_;
    RecordingPillInlineStatus* empty_;
    QWidget* card_;
    RecordingPillDismissButton* dismiss_;
    QLabel* mark_;
    VLTruncatedText* note_;
    VLTruncatedText* transcript_;
    QPushButton* copy_;
    QPushButton* insert_;
};

} // namespace velmora
