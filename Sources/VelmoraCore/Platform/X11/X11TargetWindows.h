#pragma once

#include "VelmoraCore/Contracts/Insertion/TargetWindows.h"

#include <QString>

namespace velmora {

// The windows of the X display named displayName ($DISPLAY when empty):
// activation through the window manager (X11WindowActivation) and the
// focused window's kind (X11FocusedWindow).
class X11TargetWindows final : public TargetWindows {
public:
    explicit X11TargetWindows(QString displayName = {});

    std::unique_ptr<QObject> activate(qint32 processIdentifier,
                                      std::function<void()> onActive) override;
    bool focusedWindowIsX11() const override;

private:
    const QString displayName_;
};

} // namespace velmora
