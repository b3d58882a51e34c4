#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// The identity of the application the user is working in, as other parts of
// the program carry it around. On Linux the bundle identifier is the
// application's desktop-entry id, or its window class where it names no
// desktop entry.
struct FrontmostAppContext {
    std::optional<qint32> processIdentifier;
    std::optional<QString> bundleIdentifier;
    // The name the user knows the application by.
    std::optional<QString> applicationName;
    // The title of its focused window.
    std::optional<QString> windowTitle;

    // A copy with windowTitle replaced; none clears it.
    FrontmostAppContext withWindowTitle(std::optional<QString> title) const;

    bool operator==(const FrontmostAppContext&) const = default;
};

} // namespace velmora
