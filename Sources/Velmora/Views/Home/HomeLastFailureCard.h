#pragma once

#include "Velmora/Design/VLTintedPanel.h"
#include "VelmoraCore/Presentation/RecordingFailure.h"

#include <functional>

class QPushButton;

namespace velmora {

class VLSymbolLabel;

// The home's word on the last take that failed, kept after the pill has
// gone: the failure's sentence, the button of its action and "Dismiss".
// The host hides it when there is no failure to show.
class HomeLastFailureCard : public VLTintedPanel {
    Q_OBJECT

public:
    explicit HomeLastFailureCard(QWidget* parent = nullptr);

    void setFailure(const RecordingFailure& failure);
    // What the action button and "Dismiss" do.
    void setOnRecoveryAction(std::function<void(const RecordingRecoveryAction&)> action);
    void setOnDismiss(std::function<void()> action);

    const VLSymbolLabel& message() const { return *message_; }
    QPushButton& recoveryButton() const { return *recovery_; }
    QPushButton& dismissButton() const { return *dismiss_; }

private:
    VLSymbolLabel* message_;
    QPushButton* recovery_;
    QPushButton* dismiss_;
    std::optional<RecordingRecoveryAction> action_;
    std::function<void(const RecordingRecoveryAction&)> onRecoveryAction_;
    std::function<void()> onDismiss_;
};

} // namespace velmora
