#pragma once

#include <QString>
#include <QtGlobal>

namespace velmora {

// One global the compositor offers its clients: a protocol interface and the
// highest version of it the compositor speaks.
struct WaylandGlobal {
    // The compositor's number for the global, to bind it by.
    quint32 name = 0;
    QString interface;
    quint32 version = 0;

    bool operator==(const WaylandGlobal&) const = default;
};

} // namespace velmora
