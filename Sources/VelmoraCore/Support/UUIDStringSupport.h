#pragma once

#include <QString>
#include <QUuid>

#include <optional>

// The stored text form of identifiers: the canonical 36-character form with
// upper-case hexadecimal digits, read back in either letter case.
namespace velmora::UUIDStringSupport {

// "E621E1F8-C36C-495A-93FC-0C247A3E6E5F".
QString canonicalString(const QUuid& uuid);

// The identifier written as 8-4-4-4-12 hexadecimal digits (either letter
// case); none for anything else, braces and surrounding blanks included.
std::optional<QUuid> uuidFromString(const QString& text);

} // namespace velmora::UUIDStringSupport
