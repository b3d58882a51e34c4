#pragma once

#include <functional>
#include <memory>

namespace velmora {

// Watches whether the computer has a usable network path. Main thread only.
class NetworkPathMonitor {
public:
    // true when the path is satisfied.
    using PathUpdateHandler = std::function<void(bool satisfied)>;

    virtual ~NetworkPathMonitor() = default;
    NetworkPathMonitor(const NetworkPathMonitor&) = delete;
    NetworkPathMonitor& operator=(const NetworkPathMonitor&) = delete;

    // Calls handler on the main thread with the current status, when the
    // system can tell it, and with every later change until cancel().
    virtual void start(PathUpdateHandler handler) = 0;
    virtual void cancel() = 0;

    // The system's reachability through QNetworkInformation. A path counts
    // as satisfied unless the system reports it disconnected. When no
    // reachability back end loads, the monitor never reports anything.
    static std::unique_ptr<NetworkPathMonitor> system();

protected:
    NetworkPathMonitor() = default;
};

} // namespace velmora
