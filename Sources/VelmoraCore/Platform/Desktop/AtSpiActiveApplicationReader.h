#pragma once

#include "VelmoraCore/Contracts/Apps/ActiveWindowInfo.h"

#include <QDBusConnection>

#include <chrono>
#include <memory>
#include <optional>

namespace velmora {

class AtSpiBus;

// Which application has the active window, as the accessibility bus
// (AT-SPI) tells it: the registered application one of whose windows is
// marked active. For Wayland desktops whose compositor lists no windows to
// its clients (GNOME, KDE); there GTK programs register with the bus, Qt
// programs when the desktop's accessibility is switched on, and an
// application that has not registered cannot be named. A read ends within
// the time limit. Blocking; used from one thread.
//
// This program's own windows register too when accessibility is on, and
// their objects are answered by its main thread, which may be the one
// waiting for the read: so its own application is passed over unasked (its
// windows are not the other application a paste is for).
class AtSpiActiveApplicationReader {
public:
    static constexpr std::chrono::milliseconds defaultTimeLimit{200};

    // sessionBus: where the accessibility bus is looked up. ownProcess: the
    // process whose application is passed over; this one when none.
    explicit AtSpiActiveApplicationReader(QDBusConnection sessionBus,
                                          std::chrono::milliseconds timeLimit = defaultTimeLimit,
                                          std::optional<qint32> ownProcess = std::nullopt);
    ~AtSpiActiveApplicationReader();
    AtSpiActiveApplicationReader(const AtSpiActiveApplicationReader&) = delete;
    AtSpiActiveApplicationReader& operator=(const AtSpiActiveApplicationReader&) = delete;

    // The application's process, its name as the window class and the
    // active window's name as the title; none when no registered
    // application has an active window, or the bus does not answer in time.
    std::optional<ActiveWindowInfo> activeWindow();

private:
    const QDBusConnection sessionBus_;
    const std::chrono::milliseconds timeLimit_;
    const qint32 ownProcess_;
    // The connection to the accessibility bus, kept between reads.
    std::unique_ptr<AtSpiBus> bus_;
};

} // namespace velmora
