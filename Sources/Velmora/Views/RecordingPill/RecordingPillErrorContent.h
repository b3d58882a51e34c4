#pragma once

#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace velmora {

class RecordingPillDismissButton;
class VLLabel;
class VLTruncatedText;

// The pill after a failed dictation, in either style: what went wrong, the
// failure's explanation, a link to where it can be fixed (when the failure
// names one), Retry and a close button.
class RecordingPillErrorContent final : public QWidget {
    Q_OBJECT

public:
    RecordingPillErrorContent(RecordingDisplayStyle style, ContinuousClock& clock,
                              QWidget* parent = nullptr);

    void setFailure(const RecordingFailure& failure);

    // The header of a failure: its symbol, the symbol's colour and the title.
    static QString headerSymbol(const RecordingFailure& failure);
    static QString headerTitle(const RecordingFailure& failure);
    static const QColor& headerColor(const RecordingFailure& failure);

    const std::optional<RecordingFailure>& failure() const { return failure_; }
    VLLabel* titleLabel() const { return title_; }
    VLTruncatedText* message() const { return message_; }
    QPushButton* recoveryButton() const { return recovery_; }
    QPushButton* retryButton() const { return retry_; }
    RecordingPillDismissButton* dismissButton() const { return dismiss_; }

Q_SIGNALS:
    void recoveryRequested(const RecordingRecoveryAction& action);

private:
    std::optional<RecordingFailure> failure_;
    QLabel* symbol_;
    VLLabel* title_;
    RecordingPillDismissButton* dismiss_;
    VLTruncatedText* message_;
    QPushButton* recovery_;
    QPushButton* retry_;
};

} // namespace velmora
