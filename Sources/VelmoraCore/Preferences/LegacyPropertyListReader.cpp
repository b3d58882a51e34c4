/*
 * Turns an XML property list into a QVariantMap by recursive descent over one shared
 * QXmlStreamReader. parseDictionary checks the <plist> and root <dict> wrapper, then readDict and
 * readArray hand each element to readValue, which picks a container reader or readScalar. A reader
 * is entered on a start element and, when it succeeds, leaves the stream at the matching end
 * element, which is what lets the loops step from sibling to sibling. A failure at any depth
 * travels up as none, so one bad entry discards the whole document.
 */
#include "LegacyPropertyListReader.h"

#include "VelmoraCore/Preferences/UserDefaultsValueCodec.h"

#include <QDateTime>
#include <QFile>
#include <QRegularExpression>
#include <QXmlStreamReader>

namespace velmora {
namespace {

std::optional<QVariant> readValue(QXmlStreamReader& xml, int enclosing);

// `level` counts the dictionary itself and the arrays and dictionaries it
// sits in.
std::optional<QVariant> readDict(QXmlStreamReader& xml, int level) {
    QVariantMap entries;
    // The loop ends at </dict> and also on an XML error, so the error check after it is what tells
    // a complete dictionary from a truncated one.
    while (xml.readNextStartElement()) {
        if (xml.name() != u"key") {
            return std::nullopt;
        }
        const QString key = xml.readElementText();
        // A <key> with no element after it reaches </dict> here and refuses the document.
        if (!xml.readNextStartElement()) {
            return std::nullopt;
        }
        std::optional<QVariant> value = readValue(xml, level);
        if (!value) {
            return std::nullopt;
        }
        // A repeated key replaces the earlier value, so the last one wins.
        entries.insert(key, std::move(*value));
    }
    return xml.hasError() ? std::nullopt : std::optional<QVariant>(entries);
}

std::optional<QVariant> readArray(QXmlStreamReader& xml, int level) {
    QVariantList items;
    while (xml.readNextStartElement()) {
        std::optional<QVariant> item = readValue(xml, level);
        if (!item) {
            return std::nullopt;
        }
        items.append(std::move(*item));
    }
    return xml.hasError() ? std::nullopt : std::optional<QVariant>(items);
}

std::optional<QVariant> readScalar(QXmlStreamReader& xml, QStringView element) {
    // A child element inside a scalar makes readElementText raise an error.
    const QString text = xml.readElementText();
    if (xml.hasError()) {
        return std::nullopt;
    }
    if (element == u"string") {
        return text;
    }
    if (element == u"integer") {
        bool isInteger = false;
        // Text beyond the qint64 range fails the conversion too: 9223372036854775808 reads as
        // none, not as a wrapped number.
        const qint64 integer = text.trimmed().toLongLong(&isInteger);
        return isInteger ? std::optional<QVariant>(integer) : std::nullopt;
    }
    if (element == u"real") {
        bool isNumber = false;
        const double number = text.trimmed().toDouble(&isNumber);
        return isNumber ? std::optional<QVariant>(number) : std::nullopt;
    }
    if (element == u"data") {
        // Line breaks and indentation inside <data> have to go first, because the strict decoding
        // below would abort on them.
        static const QRegularExpression whitespace(QStringLiteral("\\s+"));
        const QByteArray base64 = QString(text).remove(whitespace).toLatin1();
        auto decoded =
            QByteArray::fromBase64Encoding(base64, QByteArray::AbortOnBase64DecodingErrors);
        return decoded ? std::optional<QVariant>(*decoded) : std::nullopt;
    }
    if (element == u"date") {
        const std::optional<QDateTime> date = UserDefaultsValueCodec::storableDate(
            QDateTime::fromString(text.trimmed(), Qt::ISODate));
        return date ? std::optional<QVariant>(*date) : std::nullopt;
    }
    if (element == u"true" || element == u"false") {
        return text.trimmed().isEmpty() ? std::optional<QVariant>(element == u"true")
                                        : std::nullopt;
    }
    return std::nullopt;
}

// A document nested deeper than the store keeps is refused before the
// deeper levels are read.
std::optional<QVariant> readValue(QXmlStreamReader& xml, int enclosing) {
    const QString element = xml.name().toString();
    const bool container = element == u"dict" || element == u"array";
    // Only containers are checked: a scalar inside a container at the deepest allowed level is
    // still read.
    if (container && enclosing >= UserDefaultsValueCodec::maximumNesting) {
        return std::nullopt;
    }
    if (element == u"dict") {
        return readDict(xml, enclosing + 1);
    }
    if (element == u"array") {
        return readArray(xml, enclosing + 1);
    }
    return readScalar(xml, element);
}

} // namespace

std::optional<QVariantMap> LegacyPropertyListReader::parseDictionary(const QByteArray& document) {
    QXmlStreamReader xml(document);
    if (!xml.readNextStartElement() || xml.name() != u"plist" || !xml.readNextStartElement() ||
        xml.name() != u"dict") {
        return std::nullopt;
    }
    // The root dictionary is itself level 1.
    const std::optional<QVariant> root = readDict(xml, 1);
    // Nothing but the end of <plist> may follow the root dictionary.
    if (!root || xml.readNextStartElement()) {
        return std::nullopt;
    }
    // Reading to the end brings out errors after the root dictionary, such as a missing </plist>.
    while (!xml.atEnd()) {
        xml.readNext();
    }
    if (xml.hasError()) {
        return std::nullopt;
    }
    return root->toMap();
}

std::optional<QVariantMap> LegacyPropertyListReader::readDictionary(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    return parseDictionary(file.readAll());
}

} // namespace velmora
