#pragma once

#include "VelmoraCore/Platform/Portal/RemoteDesktopPortalSession.h"
#include "VelmoraCore/Support/Time/BootTimeClock.h"

#include <QDBusConnection>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

namespace dantrel::test {

class HeadlessKwin;

// A keyboard for KWin, which offers no virtual keyboard protocol: a
// RemoteDesktop portal session of the test's own (a caller with no app id,
// which KDE 5.27 starts without a dialog) whose key events KWin turns into
// real ones: global shortcuts fire and the focused window types.
class PortalKeyboard {
public:
    enum : std::int32_t { alt = 0xffe9, space = 0x20, returnKey = 0xff0d };

    // Starts the session; isOpen() says whether it did.
    explicit PortalKeyboard(const HeadlessKwin& kwin);

    bool isOpen() const { return session_ && session_->isStarted(); }
    const QString& failure() const { return failure_; }

    // Presses, or releases, the keys in order; returns once the portal took
    // them.
    bool press(const std::vector<std::int32_t>& keysyms);
    bool release(const std::vector<std::int32_t>& keysyms);
    // Presses and releases one key.
    bool tap(std::int32_t keysym);

private:
    bool send(const std::vector<velmora::KeysymChord::KeyEvent>& events);

    QDBusConnection connection_;
    velmora::BootTimeClock clock_;
    std::unique_ptr<velmora::RemoteDesktopPortalSession> session_;
    QString failure_;
};

} // namespace dantrel::test
