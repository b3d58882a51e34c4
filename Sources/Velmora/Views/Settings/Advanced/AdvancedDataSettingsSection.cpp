/*
 * Builds the data settings page row by row and keeps its labels and buttons in step with the
 * stored state. The constructor resolves the services, creates all rows, renders the initial state
 * and then asks for a first storage measurement. Rows whose text changes later leave their labels
 * in member pointers, so the rows must exist before any of the show methods runs. Each of those
 * methods renders one piece of state: the history manager's persistence issue, the usage snapshot,
 * the last action's message or the busy flag. Changing such state has no visible effect until its
 * show method is called.
 */
#include "AdvancedDataSettingsSection.h"

#include "DataSettingsRowLayout.h"
#include "StorageLimitPicker.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Library/Data/RetainedRecordingStore.h"
#include "VelmoraCore/Library/TranscriptionHistoryManager.h"
#include "VelmoraCore/Meetings/Store/MeetingAssetStore.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Settings/Advanced/DataStorageSettings.h"
#include "VelmoraCore/Support/DataManagementSupport.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;
namespace Settings = DataStorageSettings;

// Shared by the saved library row and the backups row, so both describe the place in the same
// words.
const QString inDataFolder = QStringLiteral("In the app's data folder");

VLLabel* headline(const QString& text) {
    return new VLLabel(text, VLFont::font(VLTypeSize::headline), VLColor::textPrimary());
}

// Wraps, unlike headline(), because captions carry whole sentences and messages that have to fit
// the width left beside the buttons.
VLLabel* caption(const QString& text, const QColor& color) {
    auto* label = new VLLabel(text, VLFont::font(VLTypeSize::caption), color);
    label->setWordWrap(true);
    return label;
}

// All sizes on the page go through this one formatter, so the total and the rows under it read
// alike.
QString bytes(qint64 count) {
    return DataManagementSupport::formattedByteCount(count);
}

} // namespace

// Members are initialised in declaration order, not in the order written here. dataLocations_ and
// the fallback asset store factory read environment.fileOperations, so they must be declared
// before fileOperations_, which moves it away; the factory also copies defaults_, which therefore
// has to come earlier still. Optional entries get a fallback: resolved data locations, a factory
// built from the same defaults and file operations, and the current UTC time. Entries passed
// through requiredService() have none, and the meeting store is taken as it is.
AdvancedDataSettingsSection::AdvancedDataSettingsSection(Environment environment, QWidget* parent)
    : QWidget(parent)
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , dataLocations_(environment.dataLocations
                         ? *environment.dataLocations
                         : VelmoraDataLocations::resolve(
                               requiredService(environment.fileOperations, "file operations")))
    , historyManager_(requiredService(environment.historyManager, "historyManager"))
    , meetingStore_(environment.meetingStore)
    , retainedRecordingStore_(
          requiredService(std::move(environment.retainedRecordingStore), "retainedRecordingStore"))
    , makeMeetingAssetStore_(environment.makeMeetingAssetStore
                                 ? std::move(environment.makeMeetingAssetStore)
                                 : std::function<MeetingAssetStore()>(
                                       [defaults = defaults_, files = environment.fileOperations] {
                                           // Runs at each call of the factory, so every store is
                                           // made with a new AppPreferences over the shared
                                           // defaults. The captures are copies, which lets the
                                           // factory work without reading the environment again.
                                           return MeetingAssetStore(AppPreferences(defaults),
                                                                    files);
                                       }))
    , fileOperations_(requiredService(std::move(environment.fileOperations), "file operations"))
    , now_(environment.now ? std::move(environment.now) : std::function<QDateTime()>([] {
        return QDateTime::currentDateTimeUtc();
    }))
    , desktop_(requiredService(std::move(environment.desktop), "desktop actions"))
    , clock_(requiredService(environment.clock, "clock")) {
    setObjectName(QStringLiteral("advancedDataSettingsSection"));
    // One section holds all the rows. The order of the addWidget calls below is the order on the
    // page, with a divider added by hand between neighbours.
    auto* section = new SSection(
        clock_, QStringLiteral("Data"),
        AppBranding::displayName +
            QStringLiteral(" stores Library transcripts, meeting audio, retained recordings, and "
                           "local models on this computer. Create a recovery backup before "
                           "cleanup or repair."));
    section->setObjectName(QStringLiteral("dataSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->addWidget(section);

    section->addWidget(buildRecoveryCard());
    // Kept in a member, unlike the other dividers, because it is shown and hidden with the
    // recovery card above it; left visible alone, it would be a stray line at the top.
    recoveryDivider_ = new SDivider;
    section->addWidget(recoveryDivider_);
    section->addWidget(buildManagedStorageRow());
    section->addWidget(new SDivider);
    section->addWidget(buildLimitRow(
        QStringLiteral("Retained dictation audio"),
        QStringLiteral("Oldest retained recordings are pruned when this limit is exceeded. "
                       "Unlimited keeps every saved recording."),
        Keys::retainedRecordingsStorageLimitMB, Defaults::retainedRecordingsStorageLimitMB,
        "retainedRecordingsLimitPicker"));
    section->addWidget(new SDivider);
    section->addWidget(buildLimitRow(
        QStringLiteral("Meeting raw audio"),
        QStringLiteral("Oldest meeting asset folders are pruned when this limit is exceeded. "
                       "Transcripts stay in Library even if raw audio is trimmed."),
        Keys::meetingAssetsStorageLimitMB, Defaults::meetingAssetsStorageLimitMB,
        "meetingAssetsLimitPicker"));
    section->addWidget(new SDivider);
    section->addWidget(buildApplyRow());
    section->addWidget(new SDivider);
    // The last argument is a member pointer that the call fills in, so each location row needs its
    // own. This row reveals the history store through a method of its own, while the next three
    // open a directory from dataLocations_.
    section->addWidget(buildLocationRow(
        QStringLiteral("Saved Library"), inDataFolder, "savedLibrary",
        [this] { revealHistoryStore(); }, historyStoreUsage_));
    section->addWidget(new SDivider);
    section->addWidget(buildLocationRow(
        QStringLiteral("Meeting assets"), QStringLiteral("In the app's managed meeting storage"),
        "meetingAssets", [this] { openDirectory(dataLocations_.meetingsDirectory); },
        meetingsUsage_));
    section->addWidget(new SDivider);
    section->addWidget(buildLocationRow(
        QStringLiteral("Retained recordings"),
        QStringLiteral("In the app's managed recording storage"), "retainedRecordings",
        [this] { openDirectory(dataLocations_.retainedRecordingsDirectory); }, recordingsUsage_));
    section->addWidget(new SDivider);
    section->addWidget(buildLocationRow(
        QStringLiteral("Downloaded models"), QStringLiteral("In the app's managed model storage"),
        "downloadedModels", [this] { openDirectory(dataLocations_.modelsDirectory); },
        modelsUsage_));
    section->addWidget(new SDivider);
    section->addWidget(buildBackupsRow());
    // Holds the result of the latest action below the backups row. The text can be selected, so a
    // message can be copied.
    status_ = caption(QString(), VLColor::textTertiary());
    status_->setObjectName(QStringLiteral("dataActionStatus"));
    status_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    status_->setContentsMargins(VLSpacing::xSmall, 0, VLSpacing::xSmall, VLSpacing::xSmall);
    section->addWidget(status_);
    section->addWidget(new SDivider);
    section->addWidget(buildLastRow());

    // All four need the widgets created above. They give each label and button a defined state
    // before the first measurement or user action.
    showRecovery();
    showSnapshot();
    showStatus();
    showBusy();
    // The recovery card depends on the manager's persistence state, so both signals that may go
    // with a change of it lead to the same render. The section is the receiver, so the connections
    // end when it is destroyed, even though the manager is only referenced here and may live
    // longer.
    connect(&historyManager_, &TranscriptionHistoryManager::persistenceModeChanged, this,
            &AdvancedDataSettingsSection::showRecovery);
    connect(&historyManager_, &TranscriptionHistoryManager::recordsChanged, this,
            &AdvancedDataSettingsSection::showRecovery);
    // The first measurement, made when the section is created.
    refreshUsageSnapshot();
}

AdvancedDataSettingsSection::~AdvancedDataSettingsSection() = default;

// Always builds the card, even when nothing is wrong; showRecovery() decides whether it is
// visible. This way a problem that appears while the page is open needs no rebuilding of the
// layout.
QWidget* AdvancedDataSettingsSection::buildRecoveryCard() {
    auto* title = new VLSymbolLabel(VLFont::font(VLTypeSize::headline));
    title->setContent(QStringLiteral("externaldrive.badge.exclamationmark"),
                      QStringLiteral("Recovery mode active"), VLColor::warning());
    recoveryMessage_ = caption(QString(), VLColor::textSecondary());
    recoveryMessage_->setObjectName(QStringLiteral("recoveryMessage"));
    recoveryBackupButton_ = makeSettingsSmallButton(
        QStringLiteral("Create Backup"),
        QStringLiteral("Copy the current saved Library store into the recovery backups folder"),
        "recoveryCreateBackupButton");
    VLStyleSheet::applyProminentButton(*recoveryBackupButton_, VLStyleSheet::ControlSize::small);
    repairButton_ = makeSettingsSmallButton(
        QStringLiteral("Repair Saved Store\u2026"),
        QStringLiteral("Back up and remove the broken Library store so ") +
            AppBranding::displayName + QStringLiteral(" can rebuild it on relaunch"),
        "repairSavedStoreButton");
    VLStyleSheet::applyBorderedButton(*repairButton_, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::warning);
    // The same slot serves the button in the backups row, so a backup runs the same way from
    // either place. Repair goes through askToRepair() instead of starting directly from the click.
    connect(recoveryBackupButton_, &QPushButton::clicked, this,
            &AdvancedDataSettingsSection::createRecoveryBackup);
    connect(repairButton_, &QPushButton::clicked, this, &AdvancedDataSettingsSection::askToRepair);

    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(VLSpacing::small);
    buttons->addWidget(recoveryBackupButton_);
    buttons->addWidget(repairButton_);
    buttons->addStretch(1);
    auto* card = new QVBoxLayout;
    card->setContentsMargins(0, 0, 0, 0);
    card->setSpacing(VLSpacing::small);
    card->addWidget(title);
    card->addWidget(recoveryMessage_);
    card->addLayout(buttons);
    // The row is kept in a member because hiding it takes the title, message and buttons away in
    // one step.
    recoveryCard_ = new SRow(card, nullptr, clock_);
    recoveryCard_->setObjectName(QStringLiteral("recoveryCard"));
    return recoveryCard_;
}

// The total and its refresh button share a row. The caption starts empty and is filled by
// showSnapshot().
QWidget* AdvancedDataSettingsSection::buildManagedStorageRow() {
    footprint_ = caption(QString(), VLColor::textTertiary());
    footprint_->setObjectName(QStringLiteral("managedStorageFootprint"));
    refreshButton_ = makeSettingsSmallButton(QStringLiteral("Refresh"),
                                             QStringLiteral("Refresh storage usage totals"),
                                             "refreshStorageButton");
    connect(refreshButton_, &QPushButton::clicked, this,
            &AdvancedDataSettingsSection::refreshUsageSnapshot);
    return new SRow(
        makeDataSettingsRowLayout({headline(QStringLiteral("Managed Storage")), footprint_},
                                  {refreshButton_}),
        nullptr, clock_);
}

// Makes one row for a storage limit, with the picker working on the given preference key and its
// fallback. The title also serves as the picker's accessible name, since the visible headline is a
// separate label.
QWidget* AdvancedDataSettingsSection::buildLimitRow(const QString& title,
                                                    const QString& description, const QString& key,
                                                    qint64 fallback, const char* objectName) {
    // Only the retained recordings key selects the first list; any other key gets the meeting
    // options. A third kind of limit would need its own branch here, or it would silently offer
    // the meeting values.
    const auto& options = key == Keys::retainedRecordingsStorageLimitMB
                              ? Settings::retainedRecordingsLimitOptions
                              : Settings::meetingAssetsLimitOptions;
    auto* picker = new StorageLimitPicker(defaults_, key, fallback,
                                          QList<qint64>(options.begin(), options.end()));
    picker->setObjectName(QString::fromLatin1(objectName));
    // The same width for both pickers keeps the two rows aligned, whatever the length of their
    // option texts.
    picker->setFixedWidth(160);
    picker->setFont(VLFont::font(VLTypeSize::caption));
    picker->setAccessibleName(title);
    picker->setToolTip(QStringLiteral("Choose how much disk space ") + AppBranding::displayName +
                       QStringLiteral(" may keep for this audio category"));
    return new SRow(
        makeDataSettingsRowLayout({headline(title), caption(description, VLColor::textSecondary())},
                                  {picker}),
        nullptr, clock_);
}

// The pickers only concern the selected limits; trimming what is already stored is a separate step
// behind this button, which is why a lowered limit does not need to remove audio the moment it is
// picked.
QWidget* AdvancedDataSettingsSection::buildApplyRow() {
    applyButton_ = makeSettingsSmallButton(
        QStringLiteral("Apply Limits Now"),
        QStringLiteral("Trim old raw audio so current storage matches the selected limits"),
        "applyLimitsButton");
    connect(applyButton_, &QPushButton::clicked, this,
            &AdvancedDataSettingsSection::applyStorageLimits);
    return new SRow(
        makeDataSettingsRowLayout(
            {headline(QStringLiteral("Apply storage policy")),
             caption(QStringLiteral("New limits apply to future recordings automatically. Use "
                                    "this now to trim existing raw audio to the selected limits."),
                     VLColor::textSecondary())},
            {applyButton_}),
        nullptr, clock_);
}

// Builds a row with a title, a place, a size and a button that runs the given action. The name is
// a prefix for object names: "savedLibrary" gives "savedLibraryUsage" and
// "savedLibraryRevealButton", so it must differ between rows for the widgets to be told apart.
QWidget* AdvancedDataSettingsSection::buildLocationRow(const QString& title,
                                                       const QString& location, const char* name,
                                                       std::function<void()> reveal,
                                                       VLLabel*& usage) {
    // Sets the caller's member through the reference. The label stays empty until showSnapshot()
    // writes the size into it.
    usage = caption(QString(), VLColor::textSecondary());
    usage->setObjectName(QString::fromLatin1(name) + QStringLiteral("Usage"));
    // The joined string is a temporary that lives until the end of this statement, so the pointer
    // from c_str() is valid for the whole call.
    QPushButton* button = makeSettingsSmallButton(QStringLiteral("Reveal"), QString(),
                                                  (std::string(name) + "RevealButton").c_str());
    // The action is moved into the connection and lives as long as it does. With the section as
    // context it is dropped when the section goes, which matters because the actions passed in
    // capture this.
    connect(button, &QPushButton::clicked, this, std::move(reveal));
    return new SRow(
        makeDataSettingsRowLayout(
            {headline(title), caption(location, VLColor::textTertiary()), usage}, {button}),
        nullptr, clock_);
}

// Offers a backup at any time, whereas the button on the recovery card is visible only while there
// is a persistence issue. Only the backup button is kept in a member, because showBusy() has to
// disable it.
QWidget* AdvancedDataSettingsSection::buildBackupsRow() {
    backupButton_ = makeSettingsSmallButton(
        QStringLiteral("Create Backup"),
        QStringLiteral("Copy the saved Library store into the recovery backups folder"),
        "createBackupButton");
    VLStyleSheet::applyProminentButton(*backupButton_, VLStyleSheet::ControlSize::small);
    QPushButton* open = makeSettingsSmallButton(
        QStringLiteral("Open Backup Folder"),
        QStringLiteral("Reveal the folder containing Library recovery backups"),
        "openBackupFolderButton");
    connect(backupButton_, &QPushButton::clicked, this,
            &AdvancedDataSettingsSection::createRecoveryBackup);
    // Reads the directory from dataLocations_ at the click, so the button follows the locations
    // the section was created with.
    connect(open, &QPushButton::clicked, this,
            [this] { openDirectory(dataLocations_.recoveryBackupsDirectory); });
    return new SRow(
        makeDataSettingsRowLayout(
            {headline(QStringLiteral("Recovery backups")),
             caption(inDataFolder, VLColor::textTertiary()),
             caption(QStringLiteral("Create a copy of the Library store before repair, cleanup, "
                                    "or migration work."),
                     VLColor::textSecondary())},
            {backupButton_, open}),
        nullptr, clock_);
}

// Neither button is needed after this method, so both stay local and are owned by the row they end
// up in.
QWidget* AdvancedDataSettingsSection::buildLastRow() {
    QPushButton* open = makeSettingsSmallButton(
        QStringLiteral("Open Data Folder"),
        QStringLiteral("Open the folder where models and recordings are stored"),
        "openDataFolderButton");
    QPushButton* reset = makeSettingsSmallButton(
        QStringLiteral("Reset All Settings to Defaults\u2026"),
        QStringLiteral("Reset all preferences except API keys and modes"), "resetSettingsButton");
    VLStyleSheet::applyBorderedButton(*reset, VLStyleSheet::ControlSize::small,
                                      VLStyleSheet::Tint::error);
    connect(open, &QPushButton::clicked, this,
            [this] { openDirectory(dataLocations_.velmoraDirectory); });
    // Leads to askToReset() and not straight to a reset, in the same way as the repair button; the
    // error tint marks it as the drastic choice of the two.
    connect(reset, &QPushButton::clicked, this, &AdvancedDataSettingsSection::askToReset);
    auto* buttons = new QHBoxLayout;
    buttons->setContentsMargins(0, 0, 0, 0);
    buttons->setSpacing(VLSpacing::small);
    buttons->addWidget(open);
    buttons->addWidget(reset);
    buttons->addStretch(1);
    return new SRow(buttons, nullptr, clock_);
}

void AdvancedDataSettingsSection::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Measures again each time the page is opened within the app, since files may have changed
    // while it was hidden. Show events from the window system, such as restoring a minimised
    // window, are left out.
    if (!event->spontaneous()) {
        refreshUsageSnapshot();
    }
}

// Showing state.

void AdvancedDataSettingsSection::showRecovery() {
    // A message means there is an issue and an empty optional means there is none, so this one
    // value drives the card, its divider and its text. An empty message string would still show
    // the card.
    const std::optional<QString> issue = historyManager_.persistenceIssueMessage();
    recoveryCard_->setVisible(issue.has_value());
    recoveryDivider_->setVisible(issue.has_value());
    recoveryMessage_->setText(issue.value_or(QString()));
    // Repair needs both an idle section and a store that can be repaired. showBusy() repeats this
    // condition because either half can change without the other, and each method has to leave the
    // button right on its own.
    repairButton_->setEnabled(!busy_ && historyManager_.canRepairPersistentStore());
}

// Writes the total and the four sizes from one snapshot, so the figures on the page belong to the
// same measurement. The constructor calls it before measuring, so at first it shows the snapshot's
// initial values.
void AdvancedDataSettingsSection::showSnapshot() {
    footprint_->setText(QStringLiteral("Current footprint: ") + bytes(usageSnapshot_.totalBytes()));
    historyStoreUsage_->setText(bytes(usageSnapshot_.historyStoreBytes));
    meetingsUsage_->setText(bytes(usageSnapshot_.meetingsBytes));
    recordingsUsage_->setText(bytes(usageSnapshot_.retainedRecordingsBytes));
    modelsUsage_->setText(bytes(usageSnapshot_.modelsBytes));
}

void AdvancedDataSettingsSection::showStatus() {
    // Hiding the label when there is no message also gives its space back to the layout. The text
    // is cleared as well, so an old message does not remain in the hidden label.
    status_->setVisible(actionStatus_.has_value());
    status_->setText(actionStatus_.value_or(QString()));
}

void AdvancedDataSettingsSection::showBusy() {
    // Both backup buttons are listed because they start the same action; leaving one out would
    // allow a second backup to be started during the first. Buttons that only open a folder are
    // not tied to the busy flag.
    for (QPushButton* button :
         {refreshButton_, applyButton_, backupButton_, recoveryBackupButton_}) {
        button->setEnabled(!busy_);
    }
    repairButton_->setEnabled(!busy_ && historyManager_.canRepairPersistentStore());
}

// Goes through the stored function so that a caller can supply its own time; with none supplied,
// the result is the current time in UTC.
QDateTime AdvancedDataSettingsSection::now() const {
    return now_();
}

} // namespace velmora
