#include "X11InputCapabilityWatch.h"

#include <xcb/xcb.h>

#include <cstdlib>

namespace velmora {

namespace {

// A few attempts, as the probe makes: a server busy with other clients
// occasionally drops a connection during its set-up.
constexpr int connectionAttempts = 3;

} // namespace

void X11InputCapabilityWatch::ConnectionCloser::operator()(xcb_connection_t* connection) const {
    xcb_disconnect(connection);
}

X11InputCapabilityWatch::X11InputCapabilityWatch(QString displayName)
    : displayName_(std::move(displayName)) {}

X11InputCapabilityWatch::~X11InputCapabilityWatch() = default;

bool X11InputCapabilityWatch::isConnected() const {
    xcb_connection_t* connection = connection_.get();
    if (connection == nullptr || xcb_connection_has_error(connection) != 0) {
        return false;
    }
    // The cheapest round trip there is: no reply means the server is gone.
    xcb_get_input_focus_reply_t* reply =
        xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr);
    const bool answered = reply != nullptr;
    std::free(reply);
    return answered && xcb_connection_has_error(connection) == 0;
}

X11InputCapabilities X11InputCapabilityWatch::current() {
    if (isConnected()) {
        return capabilities_;
    }
    connection_.reset();
    capabilities_ = {};
    const QByteArray name = displayName_.toLocal8Bit();
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection;
    for (int attempt = 0; attempt < connectionAttempts; ++attempt) {
        connection.reset(xcb_connect(displayName_.isEmpty() ? nullptr : name.constData(), nullptr));
        if (xcb_connection_has_error(connection.get()) == 0) {
            break;
        }
    }
    if (xcb_connection_has_error(connection.get()) != 0) {
        return capabilities_;
    }
    capabilities_ = X11InputCapabilities::probe(displayName_);
    if (capabilities_.displayAvailable) {
        connection_ = std::move(connection);
    }
    return capabilities_;
}

} // namespace velmora
