#pragma once

#include <QString>
#include <QtGlobal>

#include <optional>

namespace velmora {

// One window of an application the desktop shows as running (in the
// taskbar), named by the application's identifier.
struct RunningApplication {
    QString bundleIdentifier;
    std::optional<qint32> processIdentifier;

    bool operator==(const RunningApplication&) const = default;
};

} // namespace velmora
