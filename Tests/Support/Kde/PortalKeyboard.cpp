/*
 * Types into KWin through a RemoteDesktop portal session and makes its asynchronous calls look
 * synchronous. The constructor has the bus start the portal, then runs the event loop until the
 * session answers. Key calls become lists of events that all pass through send(), which waits in
 * the same way for the portal's answer.
 */
#include "PortalKeyboard.h"

#include "HeadlessKwin.h"
#include "Support/EventLoopWait.h"

#include <QDBusConnectionInterface>

#include <memory>
#include <optional>

namespace dantrel::test {
namespace {

// Keeps the order given, so the caller decides which key goes first.
std::vector<velmora::KeysymChord::KeyEvent> keyEvents(const std::vector<std::int32_t>& keysyms,
                                                      bool pressed) {
    std::vector<velmora::KeysymChord::KeyEvent> events;
    for (const std::int32_t keysym : keysyms) {
        events.push_back({keysym, pressed});
    }
    return events;
}

} // namespace

PortalKeyboard::PortalKeyboard(const HeadlessKwin& kwin) : connection_(kwin.connect()) {
    const QString portal = QStringLiteral("org.freedesktop.portal.Desktop");
    QDBusConnectionInterface* const bus = connection_.interface();
    // Also succeeds when the portal already runs. It has to come before serviceOwner() below,
    // which has an owner to return only once the service is up.
    if (bus == nullptr || !bus->startService(portal).isValid()) {
        failure_ = QStringLiteral("the portal frontend did not start");
        return;
    }
    velmora::RemoteDesktopPortalSession::Config config;
    config.requestTimeLimit = std::chrono::seconds(10);
    config.startTimeLimit = std::chrono::seconds(20);
    session_ = std::make_unique<velmora::RemoteDesktopPortalSession>(
        velmora::DesktopPortalPeer{connection_, bus->serviceOwner(portal).value()}, clock_, config);
    // The answers may come after a wait gave up: they land in shared state.
    const auto started =
        std::make_shared<std::optional<velmora::RemoteDesktopPortalSession::StartResult>>();
    session_->start([started](const auto& result) { *started = result; });
    runEventLoopUntil([&] { return started->has_value(); }, std::chrono::seconds(30));
    // The optional is still empty when no answer came in time, which is told apart from an answer
    // that reports a failure.
    if (!*started ||
        (*started)->outcome != velmora::RemoteDesktopPortalSession::StartOutcome::started) {
        failure_ = QStringLiteral("the test's RemoteDesktop session did not start: ") +
                   (*started ? (*started)->failure : QStringLiteral("no answer"));
    }
}

bool PortalKeyboard::press(const std::vector<std::int32_t>& keysyms) {
    return send(keyEvents(keysyms, true));
}

bool PortalKeyboard::release(const std::vector<std::int32_t>& keysyms) {
    return send(keyEvents(keysyms, false));
}

bool PortalKeyboard::tap(std::int32_t keysym) {
    return send({{keysym, true}, {keysym, false}});
}

bool PortalKeyboard::send(const std::vector<velmora::KeysymChord::KeyEvent>& events) {
    // Covers both a session that was never made and one that isn't started.
    if (!isOpen()) {
        return false;
    }
    const auto sent = std::make_shared<std::optional<bool>>();
    session_->send(events, [sent](bool taken) { *sent = taken; });
    runEventLoopUntil([&] { return sent->has_value(); });
    // No answer within the wait counts as not taken.
    return sent->value_or(false);
}

} // namespace dantrel::test
