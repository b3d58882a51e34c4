/*
 * Renders a JSON object as indented text by appending to one shared QString. writeValue() picks a
 * writer by type, and the array and object writers call it again for their elements, so the
 * recursion follows the nesting of the data. The depth passed along is the level of the line on
 * which a value starts: children are indented one level deeper, and the closing bracket returns to
 * depth.
 */
#include "PrettyPrintedJson.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QVariant>

#include <array>
#include <charconv>
#include <cmath>
#include <stdexcept>

namespace velmora::PrettyPrintedJson {

namespace {

constexpr qsizetype indentWidth = 2;

// Declared ahead because the array and object writers below call it and it calls them.
void writeValue(QString& out, const QJsonValue& value, int depth);

void writeIndent(QString& out, int depth) {
    out.append(QString(depth * indentWidth, QLatin1Char(' ')));
}

// Works on UTF-16 units: both halves of a surrogate pair lie above 0x20 and are copied in turn, so
// characters outside the basic plane stay whole.
void writeString(QString& out, const QString& text) {
    out.append(QLatin1Char('"'));
    for (const QChar character : text) {
        switch (character.unicode()) {
        case u'"':
            out.append(QLatin1String("\\\""));
            break;
        case u'\\':
            out.append(QLatin1String("\\\\"));
            break;
        case u'/':
            out.append(QLatin1String("\\/"));
            break;
        case u'\b':
            out.append(QLatin1String("\\b"));
            break;
        case u'\f':
            out.append(QLatin1String("\\f"));
            break;
        case u'\n':
            out.append(QLatin1String("\\n"));
            break;
        case u'\r':
            out.append(QLatin1String("\\r"));
            break;
        case u'\t':
            out.append(QLatin1String("\\t"));
            break;
        default:
            if (character.unicode() < 0x20) {
                out.append(QString::asprintf("\\u%04x", unsigned(character.unicode())));
            } else {
                out.append(character);
            }
        }
    }
    out.append(QLatin1Char('"'));
}

// Integers take a path of their own because a double holds whole numbers exactly only up to 2^53:
// 9007199254740993 would come out as 9007199254740992.
void writeNumber(QString& out, const QJsonValue& value) {
    const QVariant number = value.toVariant();
    if (number.typeId() == QMetaType::LongLong) {
        out.append(QString::number(number.toLongLong()));
        return;
    }
    const double real = value.toDouble();
    // to_chars would write "inf" or "nan" here, and neither is valid JSON.
    if (!std::isfinite(real)) {
        throw std::invalid_argument("A number that is not finite cannot be written as JSON");
    }
    std::array<char, 32> text{};
    // Without a precision, to_chars gives the shortest text that reads back to the same double,
    // such as 0.1, whatever the locale. The longest such text has 24 characters, so 32 are enough.
    const auto written = std::to_chars(text.data(), text.data() + text.size(), real);
    // to_chars adds no terminating NUL, so the length comes from the end pointer.
    out.append(QLatin1String(text.data(), written.ptr - text.data()));
}

// The opening bracket goes where the caller stopped writing, so no indent precedes it. At depth 1
// the elements get 4 spaces and the closing bracket 2.
void writeArray(QString& out, const QJsonArray& array, int depth) {
    if (array.isEmpty()) {
        out.append(QLatin1String("[]"));
        return;
    }
    out.append(QLatin1String("[\n"));
    for (qsizetype index = 0; index < array.size(); ++index) {
        writeIndent(out, depth + 1);
        writeValue(out, array.at(index), depth + 1);
        // JSON allows no trailing comma, so the last element gets only the line break.
        out.append(QLatin1String(index + 1 < array.size() ? ",\n" : "\n"));
    }
    writeIndent(out, depth);
    out.append(QLatin1Char(']'));
}

void writeObject(QString& out, const QJsonObject& object, int depth) {
    if (object.isEmpty()) {
        out.append(QLatin1String("{}"));
        return;
    }
    // QJsonObject keeps its keys sorted.
    out.append(QLatin1String("{\n"));
    // The iterator gives no position, so entries are counted to recognise the last one.
    qsizetype written = 0;
    for (auto entry = object.begin(); entry != object.end(); ++entry) {
        writeIndent(out, depth + 1);
        writeString(out, entry.key());
        out.append(QLatin1String(" : "));
        writeValue(out, entry.value(), depth + 1);
        out.append(QLatin1String(++written < object.size() ? ",\n" : "\n"));
    }
    writeIndent(out, depth);
    out.append(QLatin1Char('}'));
}

void writeValue(QString& out, const QJsonValue& value, int depth) {
    switch (value.type()) {
    case QJsonValue::Null:
    // An undefined value is written as null, which keeps the surrounding text valid JSON.
    case QJsonValue::Undefined:
        out.append(QLatin1String("null"));
        return;
    case QJsonValue::Bool:
        out.append(QLatin1String(value.toBool() ? "true" : "false"));
        return;
    case QJsonValue::Double:
        writeNumber(out, value);
        return;
    case QJsonValue::String:
        writeString(out, value.toString());
        return;
    case QJsonValue::Array:
        writeArray(out, value.toArray(), depth);
        return;
    case QJsonValue::Object:
        writeObject(out, value.toObject(), depth);
        return;
    }
}

} // namespace

// The text has no line break at its end. If a nested number throws, the partial text is discarded
// with the local string.
QString render(const QJsonObject& object) {
    QString out;
    writeObject(out, object, 0);
    return out;
}

} // namespace velmora::PrettyPrintedJson
