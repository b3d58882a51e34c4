#pragma once

#include "RecordingPillProcessingStatus.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QPushButton;
class QStackedLayout;

namespace velmora {

class RecordingPillInlineStatus;
class RecordingPillSpinner;
class RecordingPillTextPreview;

// The panel pill while a dictation is processed: one status row with the
// phase and its explanation until text exists, then the text itself under a
// header with the phase symbol, a spinner while the text is polished and
// Cancel.
class RecordingPillProcessingContent final : public QWidget {
    Q_OBJECT

public:
    RecordingPillProcessingContent(ContinuousClock& clock, std::function<void()> cancel,
                                   QWidget* parent = nullptr);

    void update(const QString& label, const RecordingPillProcessingStatus& status,
                const QString& rawTranscription, bool isEnhancing);

    bool showsPreview() const;
    RecordingPillInlineStatus* statusRow() const { return status_; }
    RecordingPillTextPreview* preview() const { return preview_; }
    RecordingPillSpinner* spinner() const { return spinner_; }
    QPushButton* previewCancelButton() const { return previewCancel_; }

    static QString cancelHelp() { return QStringLiteral("Cancel transcription"); }

private:
    QStackedLayout* forms_;
    RecordingPillInlineStatus* status_;
    RecordingPillSpinner* spinner_;
    QPushButton* previewCancel_;
    RecordingPillTextPreview* preview_;
};

} // namespace velmora
