#pragma once

#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "VelmoraCore/Permissions/PermissionStatus.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <QPointer>
#include <QWidget>

#include <functional>
#include <optional>

class QProgressBar;

namespace velmora {

class PermissionsManager;
class VLLabel;
class WhisperModelManager;

// The fix offered in place when dictation is not ready: a line that
// explains the blocking condition and the buttons that clear it (the
// missing permissions, the balanced profile's download with its progress,
// or a damaged model's download again, the Library's repair, the
// installed copy). The buttons are made anew only when what they offer
// changes, so a press never loses its button; the keyboard focus that was
// on them moves to what replaces them. A download pressed here that fails
// says why under its button.
class HomeReadinessActionArea : public QWidget {
    Q_OBJECT

public:
    struct Actions {
        std::function<void()> revealInstalledApp;
        std::function<void()> revealCurrentBuild;
    };

    HomeReadinessActionArea(PermissionsManager& permissions, WhisperModelManager& modelManager,
                            NavigationEnvironment navigation, Actions actions,
                            QWidget* parent = nullptr);
    ~HomeReadinessActionArea() override;

    void refresh(const WorkspaceReadiness& readiness);

    // The explanation line of the current state.
    QString explanation() const;
    // The model the download button fetches when the readiness names none:
    // the balanced profile's choice.
    static QString downloadTargetID();
    // While the model downloads: its bar (0 … 1000) and label.
    QProgressBar* progressBar() const;
    // The failure of the download pressed here, as the model manager words
    // it; empty when none is shown.
    QString downloadFailure() const;

    // The progress line of a download: "Downloading Balanced...".
    static QString downloadingLabel(const QString& name);
    static inline const QString profileDownloadTooltip =
        QStringLiteral("Download the recommended voice quality profile");

private:
    struct Offer {
        WorkspaceReadiness::State::Kind state = WorkspaceReadiness::State::Kind::ready;
        PermissionStatus microphone = PermissionStatus::notDetermined;
        PermissionStatus accessibility = PermissionStatus::notDetermined;
        PermissionStatus inputMonitoring = PermissionStatus::notDetermined;
        bool downloading = false;
        // The model the download fetches, the name its progress shows and
        // the button's title: the balanced profile ("Download Balanced"),
        // or a damaged model with the engine readiness's fix ("Download
        // again").
        QString downloadModelId{};
        QString downloadName{};
        QString downloadTitle{};
        // The model is on disk but would not load.
        bool damagedModel = false;

        bool operator==(const Offer&) const = default;
    };

    Offer currentOffer(const WorkspaceReadiness& readiness) const;
    std::optional<double> downloadFraction(const QString& modelId) const;
    void rebuild(const Offer& offer);
    QWidget* buildPermissionButtons(const Offer& offer, QWidget* parent);
    QWidget* buildModelButtons(const Offer& offer, QWidget* parent);
    QWidget* buildRecoveryButtons(QWidget* parent);
    QWidget* buildInstallButtons(QWidget* parent);
    void requestMicrophone();
    void showDownloadFailure();

    PermissionsManager& permissions_;
    WhisperModelManager& modelManager_;
    const NavigationEnvironment navigation_;
    const Actions actions_;
    std::optional<Offer> offer_;
    QWidget* content_ = nullptr;
    VLLabel* explanation_ = nullptr;
    VLLabel* downloadFailure_ = nullptr;
    // A download was pressed here and has not yet succeeded.
    bool downloadPressed_ = false;
    QPointer<QProgressBar> progressBar_;
};

} // namespace velmora
