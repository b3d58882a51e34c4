#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// What the window system says about the window that has the user's focus.
struct ActiveWindowInfo {
    // The process that owns the window, as the window declares it.
    std::optional<qint32> processIdentifier;
    // The desktop-entry id the application declares, without ".desktop".
    std::optional<QString> desktopEntryId;
    // The class half of the window's class hint ("Firefox", "Gedit").
    std::optional<QString> windowClass;
    std::optional<QString> title;

    bool operator==(const ActiveWindowInfo&) const = default;
};

} // namespace velmora
