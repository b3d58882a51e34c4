#pragma once

#include "Velmora/Views/Onboarding/OnboardingCard.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QString>

#include <optional>

class QLabel;
class QMenu;
class QProgressBar;

namespace velmora {

class ContinuousClock;
class OnboardingBadge;
class OnboardingFooterButton;
class OnboardingModelMenuButton;
class VLLabel;

// The local model offered on onboarding's engine step: a menu of the whole
// Whisper catalogue under the model's name, the starter badge, its size and
// accuracy, the upgrade hint, and on the right whether it is installed, how
// far its download is, or a Download button ("Download again" for a file
// that would not load).
class OnboardingModelCard : public OnboardingCard {
    Q_OBJECT

public:
    static constexpr int progressBarWidth = 60;

    // damaged: on disk but it would not load; the card offers it again.
    enum class Status { downloaded, downloading, damaged, notDownloaded };

    struct Content {
        WhisperModel model;
        bool isStarter = false;
        std::optional<QString> upgradeHint;
        Status status = Status::notDownloaded;
        // Of a running download, 0 to 1.
        double fraction = 0.0;
    };

    // Its buttons fade on hover with `clock`.
    OnboardingModelCard(QWidget* parent, ContinuousClock& clock);

    void setContent(const Content& content);
    const Content& content() const { return content_; }

    OnboardingModelMenuButton& menuButton() const { return *menuButton_; }
    QMenu& menu() const { return *menu_; }

Q_SIGNALS:
    // An entry of the menu was chosen.
    void modelChosen(const QString& id);
    void downloadRequested();

private:
    Content content_;
    OnboardingModelMenuButton* menuButton_;
    QMenu* menu_;
    OnboardingBadge* starterBadge_;
    VLLabel* detail_;
    VLLabel* upgradeHint_;
    QLabel* downloaded_;
    QProgressBar* progress_;
    OnboardingFooterButton* download_;
};

} // namespace velmora
