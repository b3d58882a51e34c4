#pragma once

#include "Support/GeneratedModelDictation.h"
#include "Support/PulseTestSource.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/HotkeyInteractionBehavior.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <optional>

namespace dantrel::test {

// What the real instance of a desktop session's tests starts with, in the
// standard settings: onboarded, no window at launch, the hotkey behaving as
// `behavior` says, the generated model dictating from `microphone`, and the
// tray icon wanted only where the desktop has a tray: without one, the main
// window would open at launch as the way back to the program, taking the
// focus from the target. No microphone: the sound server's default input.
inline void
storeDictatingInstanceSettings(velmora::HotkeyInteractionBehavior behavior,
                               const std::optional<velmora::AudioSourceIdentity>& microphone,
                               bool trayIcon) {
    velmora::UserDefaultsStore settings(velmora::UserDefaultsStore::standardFilePath());
    settings.setBoolean(QString(velmora::AppPreferencesKeys::hasCompletedOnboarding), true);
    settings.setString(QString(velmora::AppPreferencesKeys::onboardedProductSeries),
                       QStringLiteral("1.0"));
    settings.setBoolean(QString(velmora::AppPreferencesKeys::openMainWindowOnLaunch), false);
    settings.setBoolean(QString(velmora::AppPreferencesKeys::showMenuBarIcon), trayIcon);
    settings.setString(QString(velmora::AppPreferencesKeys::hotkeyInteractionBehavior),
                       toRawValue(behavior));
    storeGeneratedModelDictation(microphone);
}

inline void storeDictatingInstanceSettings(velmora::HotkeyInteractionBehavior behavior,
                                           const PulseTestSource& microphone, bool trayIcon) {
    storeDictatingInstanceSettings(behavior, inputIdentityOf(microphone), trayIcon);
}

} // namespace dantrel::test
