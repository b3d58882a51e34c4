/*
 * Builds the switches for sounds, notifications and per-app modes, with the recording display
 * settings below them. Each switch is bound to a stored preference, and addToggle tags it with its
 * key. Whatever writes a preference, the store's valueChanged signal leads to defaultsChanged,
 * which refreshes the switches with that key. The same function compares the notifications setting
 * with the last one seen, to show or hide the preview row and to ask for permission.
 */
#include "GeneralBehaviorSection.h"

#include "RecordingDisplaySettingsSection.h"
#include "Velmora/Design/Motion/ReduceMotion.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Notifications/NotificationManager.h"

#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

using Keys = AppPreferencesKeys;
using Defaults = AppPreferencesDefaults;

} // namespace

// The initial notificationsShown_ comes from a member function that reads defaults_, so defaults_
// must stay declared before it in the class. Starting with notifications already on only records
// that state; permission is not requested here.
GeneralBehaviorSection::GeneralBehaviorSection(Environment environment, QWidget* parent)
    : QWidget(parent)
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , notifications_(requiredService(environment.notifications, "notifications"))
    , clock_(requiredService(environment.clock, "clock"))
    , notificationsShown_(notificationsEnabled()) {
    setObjectName(QStringLiteral("generalBehaviorSection"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(spacing);
    section_ = new SSection(clock_, QStringLiteral("Behavior"),
                            QStringLiteral("Sounds, notifications, and per-app mode switching "
                                           "preferences."),
                            this);
    column->addWidget(section_);

    addToggle("playSoundToggle", QStringLiteral("Play sound on completion"),
              QStringLiteral("Plays audio cues when recording starts, stops, and transcription "
                             "completes"),
              Keys::playSoundOnComplete, Defaults::playSoundOnComplete, false);
    addToggle("notificationsToggle", QStringLiteral("Show notification when complete"),
              QStringLiteral("Posts a Linux notification when transcription finishes while ") +
                  AppBranding::displayName + QStringLiteral(" is in the background"),
              Keys::notificationsEnabled, Defaults::notificationsEnabled);
    previewRow_ = addToggle(
        "notificationPreviewToggle", QStringLiteral("Show transcript preview in notifications"),
        QStringLiteral("Off by default so dictated text stays hidden on notification banners and "
                       "lock screen surfaces"),
        Keys::notificationPreviewEnabled, Defaults::notificationPreviewEnabled);
    // This hides the whole group that addToggle returned, divider included, so two dividers never
    // meet where the row was.
    previewRow_->setVisible(notificationsShown_);
    QWidget* perAppMode = addToggle(
        "perAppModeToggle", QStringLiteral("Auto-switch mode per application"),
        QStringLiteral("Automatically use a different mode when dictating in specific apps"),
        Keys::perAppModeEnabled, Defaults::perAppModeEnabled);
    // The returned widget is the group around the row, so the toggle itself has to be looked up
    // inside it.
    perAppMode->findChild<SToggle*>()->setToolTip(
        QStringLiteral("Use different transcription modes in different apps "
                       "(e.g., Email mode in Mail, Chat mode in Slack)"));

    // An explicit reduceMotion in the environment wins, even when it is false; the desktop's
    // setting counts only when none was given.
    recordingDisplay_ = new RecordingDisplaySettingsSection(
        PreferenceBinding::boolean(defaults_, Keys::showPillDuringRecording,
                                   Defaults::showPillDuringRecording),
        defaults_, environment.reduceMotion.value_or(reduceMotion()), clock_, this);
    column->addWidget(recordingDisplay_);

    // Connected last because defaultsChanged uses previewRow_ and recordingDisplay_ without
    // checking them for null.
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this,
            &GeneralBehaviorSection::defaultsChanged);
}

// Needs section_ to exist already, as the group is added to it. The first row passes false for
// divided, since nothing stands above it to be divided from.
QWidget* GeneralBehaviorSection::addToggle(const char* objectName, const QString& label,
                                           const QString& description, const QString& key,
                                           bool fallback, bool divided) {
    auto* toggle =
        new SToggle(label, description, PreferenceBinding::boolean(defaults_, key, fallback));
    toggle->setObjectName(QString::fromLatin1(objectName));
    toggle->setProperty("preferenceKey", key);
    toggles_.append(toggle);
    // A divider and its row come and go together.
    auto* group = new QWidget;
    auto* lines = new QVBoxLayout(group);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(0);
    if (divided) {
        lines->addWidget(new SDivider);
    }
    lines->addWidget(new SRow(toggle, nullptr, clock_));
    section_->addWidget(group);
    return group;
}

bool GeneralBehaviorSection::notificationsEnabled() const {
    return PreferenceBinding::boolean(defaults_, Keys::notificationsEnabled,
                                      Defaults::notificationsEnabled)
        .get();
}

void GeneralBehaviorSection::defaultsChanged(const QString& key) {
    for (SToggle* toggle : std::as_const(toggles_)) {
        if (toggle->property("preferenceKey").toString() == key) {
            toggle->refresh();
        }
    }
    // This switch belongs to the recording display section and is not in toggles_, so the loop
    // above does not reach it.
    if (key == Keys::showPillDuringRecording) {
        recordingDisplay_->showDisplayToggle().refresh();
    }
    if (key != Keys::notificationsEnabled) {
        return;
    }
    const bool enabled = notificationsEnabled();
    // The signal alone does not prove a change. With notificationsShown_ false, a stored true
    // passes this test, shows the preview row and asks for permission; storing true again stops
    // here, so permission is not requested twice.
    if (enabled == notificationsShown_) {
        return;
    }
    // Updated before the calls below, so that a change signalled from within them is compared with
    // the new state.
    notificationsShown_ = enabled;
    previewRow_->setVisible(enabled);
    if (enabled) {
        notifications_.requestPermission();
    }
}

} // namespace velmora
