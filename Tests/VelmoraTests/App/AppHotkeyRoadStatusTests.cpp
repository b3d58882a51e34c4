// The start key the views name on the compositor's road, over GNOME's custom
// shortcuts as GNOME's own `gsettings` writes them into a private key file.
#include "Support/GnomeCustomShortcutSettings.h"
#include "Velmora/App/AppHotkeyRoadStatus.h"
#include "VelmoraCore/Platform/Desktop/GnomeCustomShortcuts.h"
#include "VelmoraCore/Shortcuts/Presentation/HotkeyStartKeys.h"

#include <gtest/gtest.h>

#include <memory>
#include <optional>

namespace velmora {
namespace {

using dantrel::test::GnomeCustomShortcutSettings;

// The stored hotkey is Alt+Space; the user bound Super+D in GNOME's
// settings, or in sway's configuration, which nothing can read.
TEST(AppHotkeyRoadStatusTest, NamesTheKeyTheDesktopBindsNotTheStoredHotkey) {
    if (!GnomeCustomShortcutSettings::installed()) {
        GTEST_SKIP() << "GNOME's schemas or gsettings are missing: run scripts/setup.sh";
    }
    GnomeCustomShortcutSettings settings;
    ASSERT_TRUE(settings.write({{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
                                 QStringLiteral("<Super>d")}}))
        << settings.failure().toStdString();
    const auto shortcuts = std::make_shared<const GnomeCustomShortcuts>(
        GnomeCustomShortcuts::fromKeyFile(settings.keyFile()));
    const QString stored = QStringLiteral("Alt+Space");
    const struct {
        const char* name;
        const char* desktop;
        bool bindingSeen;
        std::optional<QString> phrase;
        QString value;
    } cases[] = {
        {"GNOME, before the shortcut ran", "GNOME", false, QStringLiteral("Super+D"),
         QStringLiteral("Super+D")},
        {"GNOME under its Ubuntu name, once it ran", "ubuntu:GNOME", true,
         QStringLiteral("Super+D"), QStringLiteral("Super+D")},
        {"sway, before its binding ran", "sway", false, std::nullopt,
         HotkeyStartKeys::notBoundValue},
        {"sway, once its binding ran", "sway", true, HotkeyStartKeys::boundShortcutPhrase,
         HotkeyStartKeys::boundShortcutValue},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        AppHotkeyRoadStatus status(HotkeyRoad::compositorKeyBinding, nullptr,
                                   QString::fromUtf8(c.desktop), nullptr, shortcuts);
        if (c.bindingSeen) {
            status.compositorCommandArrived();
        }
        const HotkeyStartKeys keys = HotkeyStartKeys::of(&status, stored);
        EXPECT_EQ(keys.phrase(), c.phrase);
        EXPECT_EQ(keys.value(), c.value);
    }

    // Changed in GNOME's settings: the next look names the new key.
    AppHotkeyRoadStatus gnome(HotkeyRoad::compositorKeyBinding, nullptr, QStringLiteral("GNOME"),
                              nullptr, shortcuts);
    ASSERT_TRUE(settings.write({{QStringLiteral("Dantrel"), QStringLiteral("dantrel --hotkey tap"),
                                 QStringLiteral("<Primary><Shift>F9")}}));
    EXPECT_EQ(HotkeyStartKeys::of(&gnome, stored).chord, QStringLiteral("Ctrl+Shift+F9"));
    // A binding GNOME no longer keeps names nothing.
    ASSERT_TRUE(settings.write({}));
    gnome.compositorCommandArrived();
    EXPECT_EQ(HotkeyStartKeys::of(&gnome, stored).phrase(), HotkeyStartKeys::boundShortcutPhrase);
}

} // namespace
} // namespace velmora
