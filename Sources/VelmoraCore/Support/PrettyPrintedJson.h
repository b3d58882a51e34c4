#pragma once

#include <QJsonObject>
#include <QString>

// Writes JSON the way the reports that people read are written: keys sorted,
// two spaces of indentation per level, a space on each side of every colon,
// every "/" escaped as "\/", numbers in the shortest form that reads back to
// the same value, non-ASCII text as UTF-8.
namespace velmora::PrettyPrintedJson {

// Throws std::invalid_argument for a number that is not finite (JSON has no
// way to write it).
QString render(const QJsonObject& object);

} // namespace velmora::PrettyPrintedJson
