#pragma once

#include "Velmora/Design/MessageBoxOwner.h"
#include "VelmoraCore/Updates/UpdaterUserDriver.h"

#include <QLatin1StringView>
#include <QPointer>

#include <functional>

class QMessageBox;

namespace velmora {

// Shows the updater's findings in message boxes that never block the event
// loop: a release offered for download with its notes, "up to date", a
// failure, and the verified archive with "Show in File Manager". One box at
// a time; a new one replaces the last. Each opens over the window `owner`
// names as it opens (the screen's centre when empty or none).
class MessageBoxUpdaterUserDriver final : public UpdaterUserDriver {
public:
    static constexpr QLatin1StringView showInFileManagerTitle{"Show in File Manager"};

    explicit MessageBoxUpdaterUserDriver(std::function<MessageBoxOwner()> owner = {});
    ~MessageBoxUpdaterUserDriver() override;

    void showUpdateFound(const UpdateRelease& release, const QString& runningVersion,
                         std::function<void(bool download)> reply) override;
    void showUpToDate(const QString& runningVersion) override;
    void showUpdaterError(const QString& message) override;
    void showDownloadedUpdate(const UpdateRelease& release, const QString& archivePath) override;

    // The box on screen, if any.
    QMessageBox* currentBox() const;

private:
    QMessageBox& replaceBox();

    const std::function<MessageBoxOwner()> owner_;
    QPointer<QMessageBox> box_;
};

} // namespace velmora
