#pragma once

#include "RecordingPillProcessingStatus.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QString>
#include <QWidget>

#include <functional>

class QLabel;
class QPushButton;

namespace velmora {

class RecordingPillSpinner;
class VLLabel;
class VLTruncatedText;

// The notch pill while a dictation is processed: the phase symbol and
// label, a spinner while the text is polished and Cancel, over the raw text
// (two lines) or, until it exists, the explanation (one line).
class RecordingPillNotchProcessingContent final : public QWidget {
    Q_OBJECT

public:
    RecordingPillNotchProcessingContent(ContinuousClock& clock, std::function<void()> cancel,
                                        QWidget* parent = nullptr);

    void update(const QString& label, const RecordingPillProcessingStatus& status,
                const QString& rawTranscription, bool isEnhancing);

    QString indicatorSymbol() const { return indicator_; }
    VLTruncatedText* secondRow() const { return second_; }
    RecordingPillSpinner* spinner() const { return spinner_; }
    QPushButton* cancelButton() const { return cancel_; }

private:
    QString indicator_;
    QColor indicatorColor_;
    QLabel* symbol_;
    VLLabel* label_;
    RecordingPillSpinner* spinner_;
    QPushButton* cancel_;
    VLTruncatedText* second_;
};

} // namespace velmora
