#pragma once

#include <QString>
#include <QStringList>

namespace velmora::ListTextSupport {

// The items as an English list: "" for none, "A", "A and B",
// "A, B, and C".
QString joined(const QStringList& items);

} // namespace velmora::ListTextSupport
