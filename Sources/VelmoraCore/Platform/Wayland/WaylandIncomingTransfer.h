#pragma once

#include "WaylandDataControlDevice.h"

#include <QByteArray>
#include <QString>

#include <chrono>
#include <optional>

namespace velmora {

class WaylandConnection;

// Takes one form of a selection from its owner: a pipe whose write end goes
// to the owner through the compositor, read to its end while the
// connection's events are dispatched (the owner may be waiting on them).
class WaylandIncomingTransfer {
public:
    WaylandIncomingTransfer() = delete;

    // The data of type, or none when the selection has no offer, the
    // connection dropped or the owner did not finish by deadline.
    static std::optional<QByteArray> receive(WaylandConnection& connection,
                                             WaylandDataControlDevice& device,
                                             WaylandSelection selection, const QString& type,
                                             std::chrono::steady_clock::time_point deadline);
};

} // namespace velmora
