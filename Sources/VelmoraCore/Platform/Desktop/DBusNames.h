#pragma once

#include <QStringView>

namespace velmora::DBusNames {

// Whether text is a bus name a message may be addressed to: a unique name
// (":1.42") or a well-known one ("org.a11y.atspi.Registry"), by D-Bus's own
// naming rules. libdbus aborts the process on a message
// addressed to anything else, so a name that came from another program is
// checked here first.
bool isValidBusName(QStringView text);
// Whether text is an object path ("/org/a11y/atspi/accessible/root").
bool isValidObjectPath(QStringView text);

} // namespace velmora::DBusNames
