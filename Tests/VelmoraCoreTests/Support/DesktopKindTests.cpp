/*
 * Pins how desktopKindFrom reads a colon-separated list of desktop names: the first name it knows
 * decides, and a list with none gives other.
 */
#include "VelmoraCore/Support/DesktopKind.h"

#include <QString>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(DesktopKindTests, TheFirstKnownNameOfTheSessionsDesktopsCounts) {
    // Unknown and empty entries are skipped, so "ubuntu:GNOME" and "::GNOME:" both give gnome.
    // Case is ignored, but a name must match whole: "GNOME-Flashback" is other.
    const std::pair<const char*, DesktopKind> cases[] = {
        {"GNOME", DesktopKind::gnome},   {"ubuntu:GNOME", DesktopKind::gnome},
        {"gnome", DesktopKind::gnome},   {"KDE", DesktopKind::kde},
        {"sway", DesktopKind::sway},     {"Hyprland", DesktopKind::hyprland},
        {"KDE:GNOME", DesktopKind::kde}, {"::GNOME:", DesktopKind::gnome},
        {"XFCE", DesktopKind::other},    {"GNOME-Flashback", DesktopKind::other},
        {"", DesktopKind::other},
    };
    for (const auto& [currentDesktop, expected] : cases) {
        EXPECT_EQ(desktopKindFrom(QString::fromLatin1(currentDesktop)), expected) << currentDesktop;
    }
}

} // namespace
} // namespace velmora
