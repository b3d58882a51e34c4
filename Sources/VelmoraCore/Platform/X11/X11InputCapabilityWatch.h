#pragma once

#include "VelmoraCore/Contracts/Permissions/InputAccessWatch.h"
#include "X11InputCapabilities.h"

#include <QString>

#include <memory>

struct xcb_connection_t;

namespace velmora {

// X11InputCapabilities for a caller that asks again and again (the
// permission poll), over one connection that stays open. The extensions an
// X server offers are fixed for as long as it runs, so they are probed once
// per server; after that a question is one round trip on the open
// connection, which tells whether the server is still there. A server that
// went away reads as no display, and the next question connects anew.
// Use from one thread.
class X11InputCapabilityWatch final : public InputAccessWatch {
public:
    // displayName: the X display to ask ($DISPLAY when empty).
    explicit X11InputCapabilityWatch(QString displayName = {});
    ~X11InputCapabilityWatch() override;
    X11InputCapabilityWatch(const X11InputCapabilityWatch&) = delete;
    X11InputCapabilityWatch& operator=(const X11InputCapabilityWatch&) = delete;

    X11InputCapabilities current();

    bool canSynthesizeInput() override { return current().canSynthesizeInput(); }
    bool canObserveInput() override { return current().canObserveInput(); }

private:
    struct ConnectionCloser {
        void operator()(xcb_connection_t* connection) const;
    };

    bool isConnected() const;

    const QString displayName_;
    std::unique_ptr<xcb_connection_t, ConnectionCloser> connection_;
    X11InputCapabilities capabilities_;
};

} // namespace velmora
