#include "MessageBoxUpdaterUserDriver.h"

#include "Velmora/Design/OwnedMessageBox.h"
#include "VelmoraCore/Platform/Desktop/FileManagerReveal.h"

#include <QMessageBox>
#include <QPushButton>

#include <utility>

namespace velmora {

MessageBoxUpdaterUserDriver::MessageBoxUpdaterUserDriver(std::function<MessageBoxOwner()> owner)
    : owner_(std::move(owner)) {}

MessageBoxUpdaterUserDriver::~MessageBoxUpdaterUserDriver() {
    delete box_.data();
}

QMessageBox* MessageBoxUpdaterUserDriver::currentBox() const {
    return box_.data();
}

QMessageBox& MessageBoxUpdaterUserDriver::replaceBox() {
    delete box_.data();
    auto* box = new OwnedMessageBox(owner_ ? owner_() : MessageBoxOwner{});
    // Gone once answered, whichever way it was closed.
    QObject::connect(box, &QMessageBox::finished, box, &QObject::deleteLater);
    box->setObjectName(QStringLiteral("updaterMessageBox"));
    box->setWindowTitle(QStringLiteral("Software Update"));
    box_ = box;
    return *box;
}

void MessageBoxUpdaterUserDriver::showUpdateFound(const UpdateRelease& release,
                                                  const QString& runningVersion,
                                                  std::function<void(bool download)> reply) {
    QMessageBox& box = replaceBox();
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("Dantrel %1 is available. You have %2.")
                    .arg(release.version, runningVersion));
    box.setInformativeText(
        QStringLiteral("The download is checked and kept in the cache folder; install it with "
                       "your package manager."));
    if (!release.notes.isEmpty()) {
        box.setDetailedText(release.notes);
    }
    QPushButton* download = box.addButton(QStringLiteral("Download"), QMessageBox::AcceptRole);
    box.addButton(QStringLiteral("Not Now"), QMessageBox::RejectRole);
    // Answered once, however the box goes away.
    auto answer = std::make_shared<std::function<void(bool)>>(std::move(reply));
    QObject::connect(&box, &QMessageBox::finished, &box, [&box, download, answer] {
        if (const std::function<void(bool)> pending = std::exchange(*answer, {})) {
            pending(box.clickedButton() == download);
        }
    });
    QObject::connect(&box, &QObject::destroyed, [answer] {
        if (const std::function<void(bool)> pending = std::exchange(*answer, {})) {
            pending(false);
        }
    });
    box.open();
}

void MessageBoxUpdaterUserDriver::showUpToDate(const QString& runningVersion) {
    QMessageBox& box = replaceBox();
    box.setIcon(QMessageBox::Information);
    box.setText(QStringLiteral("You're up to date!"));
    box.setInformativeText(
        QStringLiteral("Dantrel %1 is the newest version available.").arg(runningVersion));
    box.addButton(QMessageBox::Ok);
    box.open();
}

void MessageBoxUpdaterUserDriver::showUpdaterError(const QString& message) {
    QMessageBox& box = replaceBox();
    box.setIcon(QMessageBox::Warning);
    box.setText(QStringLiteral("Update Error"));
    box.setInformativeText(message);
    box.addButton(QMessageBox::Ok);
    box.open();
}

void MessageBoxUpdaterUserDriver::showDownloadedUpdate(const UpdateRelease& release,
                                                       const QString& archivePath) {
    QMessageBox& box = replaceBox();
    box.setIcon(QMessageBox::Information);
    box.setText(
        QStringLiteral("Dantrel %1 has been downloaded and verified.").arg(release.version));
    box.setInformativeText(archivePath);
    QPushButton* show = box.addButton(QString(showInFileManagerTitle), QMessageBox::ActionRole);
    show->setObjectName(QStringLiteral("showInFileManagerButton"));
    box.addButton(QMessageBox::Ok);
    QObject::connect(show, &QPushButton::clicked, &box,
                     [archivePath] { FileManagerReveal::reveal(archivePath.toStdString()); });
    box.open();
}

} // namespace velmora
