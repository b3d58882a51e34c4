#pragma once

#include <QIcon>

namespace velmora {

// The application's mark, drawn at every size the desktop asks for: a
// waveform inside a circle. Used for the tray icon and the windows.
class BrandIcon {
public:
    static QIcon icon();
};

} // namespace velmora
