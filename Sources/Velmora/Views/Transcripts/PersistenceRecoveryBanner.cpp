/*
 * Offers backup and repair of the saved store and reports how the last attempt went. The work
 * itself is done by the history manager; the banner calls it, turns the result or the exception
 * into one sentence in actionStatus_, and then runs refresh, which copies the manager's state and
 * that sentence into the widgets. Backup starts straight from its button, whereas repair first
 * passes through a confirmation that does not block. Opening the settings is left to a callback.
 */
#include "PersistenceRecoveryBanner.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace velmora {
namespace {

QPushButton* smallButton(const QString& objectName, const QString& title, const QString& tooltip,
                         VLStyleSheet::Tint tint, QWidget* parent) {
    auto* button = new QPushButton(title, parent);
    button->setObjectName(objectName);
    button->setToolTip(tooltip);
    VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small, tint);
    VLPointerStyle::apply(*button);
    return button;
}

// Keeps the status line short by dropping the folders: "/data/backups/store-copy" becomes
// "store-copy".
QString lastComponent(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

} // namespace

// Keeps a reference to the manager, which must therefore outlive the banner. The time comes from a
// function, so each backup or repair is stamped with the moment it runs and not with the moment
// the banner was built.
PersistenceRecoveryBanner::PersistenceRecoveryBanner(TranscriptionHistoryManager& historyManager,
                                                     const QString& message,
                                                     std::function<void()> openSettings,
                                                     std::function<QDateTime()> now,
                                                     QWidget* parent)
    : VLTintedPanel(VLColor::withOpacity(VLColor::warning(), 0.05), VLRadius::panel, parent)
    , historyManager_(historyManager)
    , now_(std::move(now)) {
    setObjectName(QStringLiteral("persistenceRecoveryBanner"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                               VLSpacing::large);
    column->setSpacing(VLSpacing::medium);

    auto* title = new VLSymbolLabel(VLFont::font(VLTypeSize::headline), this);
    title->setObjectName(QStringLiteral("persistenceRecoveryMessage"));
    title->setContent(QStringLiteral("externaldrive.badge.exclamationmark"), message,
                      VLColor::warning());
    title->setWordWrap(true);
    column->addWidget(title);
    auto* explanation = new VLLabel(
        QStringLiteral("Back up the saved store first, then reset it if ") +
            AppBranding::displayName +
            QStringLiteral(" is already in recovery mode. After repair, relaunch the app so it can "
                           "rebuild a clean database."),
        VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this);
    explanation->setWordWrap(true);
    column->addWidget(explanation);

    auto* buttons = new QHBoxLayout;
    buttons->setSpacing(VLSpacing::small);
    backupButton_ = smallButton(
        QStringLiteral("createBackupButton"), QStringLiteral("Create Backup"),
        QStringLiteral("Copy the current saved Library store into the recovery backups folder"),
        VLStyleSheet::Tint::tinted, this);
    repairButton_ =
        smallButton(QStringLiteral("repairStoreButton"), QStringLiteral("Repair Store\u2026"),
                    QStringLiteral("Back up and remove the broken Library store so ") +
                        AppBranding::displayName + QStringLiteral(" can rebuild it on relaunch"),
                    VLStyleSheet::Tint::plain, this);
    auto* advanced =
        smallButton(QStringLiteral("openAdvancedButton"), QStringLiteral("Open Advanced"),
                    QStringLiteral("Open Advanced settings for data recovery and storage controls"),
                    VLStyleSheet::Tint::plain, this);
    buttons->addWidget(backupButton_);
    buttons->addWidget(repairButton_);
    buttons->addWidget(advanced);
    buttons->addStretch(1);
    column->addLayout(buttons);

    status_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), this);
    status_->setObjectName(QStringLiteral("persistenceRecoveryStatus"));
    status_->setWordWrap(true);
    column->addWidget(status_);
    column->addStretch(1);

    connect(backupButton_, &QPushButton::clicked, this, &PersistenceRecoveryBanner::createBackup);
    connect(repairButton_, &QPushButton::clicked, this, &PersistenceRecoveryBanner::askToRepair);
    // openSettings is moved into the slot because nothing else uses it. An empty function turns
    // the click into a no-op.
    connect(advanced, &QPushButton::clicked, this, [openSettings = std::move(openSettings)] {
        if (openSettings) {
            openSettings();
        }
    });
    // Must come last: refresh uses both button pointers and status_, which hold no valid value
    // until the lines above have assigned them.
    refresh();
}

// Asks the manager again on each call, since a backup or repair may change what it allows. A
// backup that is not possible leaves its button visible but disabled, while a repair that is not
// possible hides its button. Until the first attempt there is no status, and the empty line is
// hidden so that it takes no space.
void PersistenceRecoveryBanner::refresh() {
    backupButton_->setEnabled(historyManager_.canExportPersistentStoreBackup());
    repairButton_->setVisible(historyManager_.canRepairPersistentStore());
    status_->setVisible(actionStatus_.has_value());
    status_->setText(actionStatus_.value_or(QString()));
}

// Failure arrives as an exception and is turned into text here, because Qt does not support
// exceptions that escape from a slot. Success and failure both overwrite the previous status.
void PersistenceRecoveryBanner::createBackup() {
    try {
        const std::filesystem::path backup = historyManager_.exportPersistentStoreBackup(now_());
        actionStatus_ = QStringLiteral("Saved ") + lastComponent(backup) + QLatin1Char('.');
    } catch (const std::exception& error) {
        actionStatus_ = QStringLiteral("Backup failed: ") + QString::fromUtf8(error.what());
    }
    refresh();
}

// Asks first and returns at once; repair runs later, from the finished handler.
void PersistenceRecoveryBanner::askToRepair() {
    auto* alert = new QMessageBox(
        QMessageBox::Warning, QStringLiteral("Repair Saved Library Store"),
        AppBranding::displayName + QStringLiteral(" will create a recovery backup first, then "
                                                  "remove the broken Library store files. Your "
                                                  "current session stays in temporary recovery "
                                                  "mode until you relaunch the app."),
        QMessageBox::NoButton, this);
    alert->setObjectName(QStringLiteral("repairStoreConfirmation"));
    alert->setAttribute(Qt::WA_DeleteOnClose);
    alert->setWindowModality(Qt::WindowModal);
    QPushButton* cancel = alert->addButton(QStringLiteral("Cancel"), QMessageBox::RejectRole);
    cancel->setObjectName(QStringLiteral("repairCancelButton"));
    QPushButton* confirm = alert->addButton(QStringLiteral("Repair"), QMessageBox::DestructiveRole);
    confirm->setObjectName(QStringLiteral("repairConfirmButton"));
    // Enter lands on Cancel, so removing the store files takes a deliberate choice.
    alert->setDefaultButton(cancel);
    connect(alert, &QMessageBox::finished, this, [this, alert, confirm] {
        // Any other way of closing the alert, such as Escape, leaves the store untouched and the
        // status line unchanged.
        if (alert->clickedButton() == confirm) {
            repair();
        }
    });
    // A QPointer turns null by itself when the closed alert is deleted, so the handler above does
    // not have to reset it.
    repairConfirmation_ = alert;
    alert->open();
}

// Reached just through the confirmation. The manager returns the backup's folder and the list of
// removed files, and the sentence is built from both: a folder named "store-copy" and three files
// read "Saved store-copy and removed 3 store files.", followed by the request to relaunch.
void PersistenceRecoveryBanner::repair() {
    try {
        const HistoryPersistenceRepairResult result = historyManager_.repairPersistentStore(now_());
        actionStatus_ = QStringLiteral("Saved ") + lastComponent(result.backupDirectory) +
                        QStringLiteral(" and removed ") +
                        QString::number(result.removedStoreFiles.size()) +
                        QStringLiteral(" store files. Relaunch ") + AppBranding::displayName +
                        QStringLiteral(" to rebuild the store.");
    } catch (const std::exception& error) {
        actionStatus_ = QStringLiteral("Repair failed: ") + QString::fromUtf8(error.what());
    }
    // Runs after success and failure alike, so the buttons match what the manager now reports.
    refresh();
}

} // namespace velmora
