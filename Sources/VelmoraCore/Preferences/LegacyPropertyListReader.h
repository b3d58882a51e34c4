#pragma once

#include <QString>
#include <QVariantMap>

#include <optional>

namespace velmora {

// Reads the preferences file of the product's earlier identity: an XML
// property list whose root is a dictionary. Values come back in the forms
// UserDefaultsStore keeps (see UserDefaultsValueCodec): <true/>/<false/> as
// bool, <integer> as qint64, <real> as double, <string>, <data> as
// QByteArray, <date> as a UTC QDateTime, <array> and <dict> nested.
//
// Binary property lists, anything malformed, a document whose arrays and
// dictionaries (the root one included) nest deeper than
// UserDefaultsValueCodec::maximumNesting and a date the store cannot keep
// read as none. External entities are never resolved.
class LegacyPropertyListReader {
public:
    LegacyPropertyListReader() = delete;

    static std::optional<QVariantMap> readDictionary(const QString& path);
    static std::optional<QVariantMap> parseDictionary(const QByteArray& document);
};

} // namespace velmora
