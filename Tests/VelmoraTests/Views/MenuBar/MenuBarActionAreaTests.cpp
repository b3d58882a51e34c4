// Which fixes the popover's attention banner offers for each readiness and
// permission status.
#include "Velmora/Views/MenuBar/MenuBarActionArea.h"
#include "VelmoraCore/AppProfile/AppInstallContext.h"

#include <QDir>

#include <gtest/gtest.h>

namespace velmora {
namespace {

using enum PermissionStatus;
using Action = MenuBarActionButton::Action;
using Kind = WorkspaceReadiness::State::Kind;

// Builds a readiness by hand, with no real permission or model behind it. needsAttention follows
// from the arguments: ready with an empty list gives false, ready with {"Paste Access"} gives
// true, and every other kind gives true.
WorkspaceReadiness readiness(Kind kind, QStringList recommended = {}) {
    WorkspaceReadiness result;
    // There is no default branch: a kind added to the enum but not here would leave the state as
    // it was constructed.
    switch (kind) {
    case Kind::ready:
        result.state = WorkspaceReadiness::State::ready();
        break;
    case Kind::missingPermissions:
        // The name only fills the state. The buttons follow the permission summary, as the all
        // granted case below shows: this same state then offers none.
        result.state = WorkspaceReadiness::State::missingPermissions({"Microphone"});
        break;
    case Kind::persistenceRecovery:
        result.state = WorkspaceReadiness::State::persistenceRecovery();
        break;
    case Kind::localModelRequired:
        result.state = WorkspaceReadiness::State::localModelRequired();
        break;
    case Kind::installWarning:
        result.state = WorkspaceReadiness::State::installWarning();
        break;
    case Kind::soundServerMissing:
        result.state = WorkspaceReadiness::State::soundServerMissing();
        break;
    }
    result.recommendedPermissions = std::move(recommended);
    // Reads the list from the result, because the parameter has been moved from by now.
    result.needsAttention = kind != Kind::ready || !result.recommendedPermissions.isEmpty();
    return result;
}

// Fixes the profile for all tests: Balanced is the name shown in titles, ggml-small the key looked
// up in the progress map.
MenuBarActionArea area(const WorkspaceReadiness& readiness, const PermissionSummary& summary,
                       const QMap<QString, double>& progress = {}) {
    return MenuBarActionArea::make(readiness, summary, QStringLiteral("Balanced"),
                                   QStringLiteral("ggml-small"), progress);
}

QStringList titles(const MenuBarActionArea& area) {
    QStringList result;
    for (const MenuBarActionButton& button : area.buttons) {
        result.append(button.title);
    }
    return result;
}

// A summary lists microphone, paste access and hotkey in that order. For the last two,
// notDetermined leads to a button that asks and denied or restricted to one that opens the
// settings.
TEST(MenuBarActionAreaTest, PermissionButtonsAskFirstAndThenOpenTheSettings) {
    struct Case {
        PermissionSummary summary;
        QStringList missing;
        QStringList optional;
    };
    // Take {denied, denied, restricted}: the missing list has three buttons, the optional list
    // only two, because the microphone is never an optional upgrade.
    const Case cases[] = {
        {{granted, granted, granted}, {}, {}},
        {{notDetermined, notDetermined, notDetermined},
         {"Allow microphone", "Allow paste access", "Allow hotkey"},
         {"Enable paste access", "Enable global hotkey"}},
        {{denied, denied, restricted},
         {"Allow microphone", "Open paste access settings", "Open keyboard access settings"},
         {"Open paste access settings", "Open keyboard access settings"}},
        {{restricted, restricted, granted},
         {"Allow microphone", "Open paste access settings"},
         {"Open paste access settings"}},
        {{granted, granted, notDetermined}, {"Allow hotkey"}, {"Enable global hotkey"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.missing.join(", ").toStdString());
        EXPECT_EQ(titles(area(readiness(Kind::missingPermissions), c.summary)), c.missing);
        // The recommendation only has to be non-empty. It does not filter the buttons: with just
        // Paste Access named, the hotkey button is expected as well.
        EXPECT_EQ(titles(area(readiness(Kind::ready, {"Paste Access"}), c.summary)), c.optional);
    }
    // The microphone asks whatever its status, and leads.
    for (const PermissionStatus status : {notDetermined, denied, restricted}) {
        const auto buttons =
            MenuBarActionArea::missingPermissionButtons({status, granted, granted});
        ASSERT_EQ(buttons.size(), 1);
        EXPECT_EQ(buttons[0],
                  (MenuBarActionButton{"Allow microphone", Action::requestMicrophone, true}));
    }
    // A granted microphone leaves no gap at the front, so index 0 is the denied paste access and
    // index 1 the hotkey that has not been asked for.
    const auto pane =
        MenuBarActionArea::optionalPermissionButtons({granted, denied, notDetermined});
    ASSERT_EQ(pane.size(), 2);
    EXPECT_EQ(pane[0].action, Action::openAccessibilitySettings);
    EXPECT_EQ(pane[1].action, Action::requestInputMonitoring);
}

TEST(MenuBarActionAreaTest, EachReadinessStateHasItsOwnFixes) {
    const PermissionSummary allGranted{granted, granted, granted};
    // Ready with nothing recommended offers nothing, even with a permission
    // the build does not recommend still open.
    EXPECT_TRUE(area(readiness(Kind::ready), {granted, denied, denied}).buttons.isEmpty());
    // With a recommendation, every permission that is not granted.
    EXPECT_EQ(titles(area(readiness(Kind::ready, {"Paste Access"}), {granted, granted, denied})),
              QStringList({"Open keyboard access settings"}));

    // The last field of a button is true for the first one of the row and false for the second.
    const MenuBarActionArea recovery = area(readiness(Kind::persistenceRecovery), allGranted);
    EXPECT_EQ(recovery.arrangement, MenuBarActionArea::Arrangement::row);
    EXPECT_EQ(recovery.buttons,
              (QList<MenuBarActionButton>{{"Open app", Action::openApp, true},
                                          {"Settings", Action::openSettings, false}}));

    const MenuBarActionArea install = area(readiness(Kind::installWarning), allGranted);
    EXPECT_EQ(install.arrangement, MenuBarActionArea::Arrangement::row);
    EXPECT_EQ(install.buttons,
              (QList<MenuBarActionButton>{{"Installed app", Action::revealInstalledApp, true},
                                          {"Current build", Action::revealCurrentBuild, false}}));

    // With an empty progress map the button is offered and the download part stays unset; the two
    // are never expected together.
    const MenuBarActionArea download = area(readiness(Kind::localModelRequired), allGranted);
    EXPECT_EQ(download.buttons,
              (QList<MenuBarActionButton>{{"Download Balanced", Action::downloadModel, true}}));
    EXPECT_FALSE(download.download.has_value());

    // Another model's download changes nothing; the profile's shows progress.
    EXPECT_EQ(area(readiness(Kind::localModelRequired), allGranted, {{"ggml-tiny", 0.5}}),
              download);
    // The key matches the model given by the helper above, so the progress takes the place of the
    // button.
    const MenuBarActionArea downloading =
        area(readiness(Kind::localModelRequired), allGranted, {{"ggml-small", 0.25}});
    EXPECT_TRUE(downloading.buttons.isEmpty());
    ASSERT_TRUE(downloading.download.has_value());
    // The fraction is passed through unchanged, and 0.25 is exact in binary, so plain equality
    // holds.
    EXPECT_EQ(downloading.download->fraction, 0.25);
    EXPECT_EQ(downloading.download->caption, QStringLiteral("Downloading Balanced..."));

    // Without a sound server no permission would help, not even with the
    // others missing.
    EXPECT_TRUE(area(readiness(Kind::soundServerMissing, {"Paste Access"}),
                     {soundServerMissing, denied, denied})
                    .buttons.isEmpty());
}

} // namespace
} // namespace velmora
