/*
 * Fetches selection data through a non-blocking pipe whose write end goes out with the device's
 * request. After the flush, a loop switches between draining the pipe and dispatching connection
 * events. Data collected before an error or the deadline is dropped, so a result is complete or
 * absent.
 */
#include "WaylandIncomingTransfer.h"

#include "VelmoraCore/Support/Process/FileDescriptor.h"
#include "WaylandConnection.h"

#include <fcntl.h>
#include <unistd.h>

#include <array>
#include <cerrno>

namespace velmora {

std::optional<QByteArray>
WaylandIncomingTransfer::receive(WaylandConnection& connection, WaylandDataControlDevice& device,
                                 WaylandSelection selection, const QString& type,
                                 std::chrono::steady_clock::time_point deadline) {
    std::array<int, 2> ends{-1, -1};
    if (pipe2(ends.data(), O_CLOEXEC | O_NONBLOCK) != 0) {
        return std::nullopt;
    }
    const FileDescriptor readEnd(ends[0]);
    FileDescriptor writeEnd(ends[1]);
    if (!device.receive(selection, type, writeEnd.get())) {
        return std::nullopt;
    }
    // The request holds a copy until it is sent; the end comes when the
    // owner closes its own.
    writeEnd.reset();
    // A request still in the client's buffer never reaches the owner, and the wait below would
    // only run out.
    if (!connection.flush()) {
        return std::nullopt;
    }
    QByteArray data;
    std::array<char, 16384> buffer{};
    while (true) {
        const ssize_t count = ::read(readEnd.get(), buffer.data(), buffer.size());
        if (count > 0) {
            data.append(buffer.data(), count);
            continue;
        }
        // End of file; an owner that closes without writing gives an empty array, not nullopt.
        if (count == 0) {
            return data;
        }
        if (errno == EINTR) {
            continue;
        }
        if (errno != EAGAIN) {
            return std::nullopt;
        }
        // Rounded up, so 0.4 ms left still waits 1 ms instead of counting as expired.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0 || connection.dispatchUntilReadable(readEnd.get(), left) !=
                                     WaylandConnection::Wait::done) {
            return std::nullopt;
        }
    }
}

} // namespace velmora
