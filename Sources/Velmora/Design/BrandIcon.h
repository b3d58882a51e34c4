#pragma once

#include <QIcon>

namespace velmora {

// The application's mark, drawn at every size the desktop asks for: a
// white waveform inside a circle of the brand teal, the colour of the
// in-app marks. Used for the tray icon and the windows.
class BrandIcon {
public:
    static QIcon icon();
};

} // namespace velmora
