/*
 * Moves the benchmark's data between disk, bytes and Qt's JSON types, and turns each kind of
 * failure into an exception. Reading runs from readFile to parseObject to the typed member
 * helpers, while readText serves plain transcripts and phrase lists. Writing runs the other way:
 * the insert helpers and encoded build the bytes that writeFile stores. File failures are reported
 * through errno, which is cleared before each operation and read straight after it fails.
 */
#include "TranscriptionQualityBenchmarkJson.h"

#include "VelmoraCore/Support/JsonMemberReader.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/PrettyPrintedJson.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <cerrno>
#include <cmath>
#include <cstring>
#include <stdexcept>

namespace velmora::TranscriptionQualityBenchmarkJson {

namespace {

// Only the last path component goes into error messages, so they do not show the directory.
QString fileName(const std::filesystem::path& path) {
    return QString::fromStdString(path.filename().string());
}

[[noreturn]] void throwFileError(const QString& operation, const std::filesystem::path& path,
                                 int errorNumber) {
    throw PlatformError(
        QStringLiteral("POSIX"), errorNumber,
        QStringLiteral("Could not %1 the file “%2”: %3")
            .arg(operation, fileName(path), QString::fromLocal8Bit(std::strerror(errorNumber))));
}

// A Qt call can fail without setting errno. EIO then stands in, so that an error is never reported
// with number 0. This works only if the caller cleared errno before the operation.
int currentErrorNumber() {
    return errno != 0 ? errno : EIO;
}

} // namespace

QByteArray readFile(const std::filesystem::path& path) {
    QFile file(QString::fromStdString(path.string()));
    errno = 0;
    if (!file.open(QIODevice::ReadOnly)) {
        throwFileError(QStringLiteral("open"), path, currentErrorNumber());
    }
    // Cleared again so that a value left behind by a successful open is not blamed on the read.
    errno = 0;
    QByteArray data = file.readAll();
    // readAll returns an empty array both for an empty file and for a failed read, so the file's
    // error state has to tell them apart.
    if (file.error() != QFileDevice::NoError) {
        throwFileError(QStringLiteral("read"), path, currentErrorNumber());
    }
    return data;
}

QString readText(const std::filesystem::path& path) {
    const QByteArray data = readFile(path);
    // The stateless flag makes a multi-byte sequence cut off at the end of the data an error. A
    // decoder that keeps state would wait for the remaining bytes in a further call.
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    // The conversion happens when the decoder's result is assigned to a QString, so hasError means
    // something only after this line.
    QString text = decoder.decode(data);
    if (decoder.hasError()) {
        // The original platform's code for text that does not decode.
        constexpr int inapplicableStringEncoding = 261;
        throw PlatformError(QStringLiteral("NSCocoaErrorDomain"), inapplicableStringEncoding,
                            QStringLiteral("The file “%1” couldn’t be opened using text "
                                           "encoding Unicode (UTF-8).")
                                .arg(fileName(path)));
    }
    return text;
}

QJsonObject parseObject(const QByteArray& data) {
    return JsonMemberReader::requireObject(JsonMemberReader::parseDocument(data), QString());
}

QStringList requiredStringList(const QJsonObject& object, const QString& path, const QString& key) {
    const QJsonArray array = JsonMemberReader::requiredArray(object, path, key);
    const QString arrayPath = JsonMemberReader::memberPath(path, key);
    QStringList list;
    list.reserve(array.size());
    for (qsizetype index = 0; index < array.size(); ++index) {
        const QJsonValue element = array.at(index);
        // Null is tested first because isString is also false for null, which would otherwise be
        // reported as a wrong type instead of a missing value.
        if (element.isNull()) {
            throw JsonReadError::missingValue(JsonMemberReader::elementPath(arrayPath, index));
        }
        if (!element.isString()) {
            throw JsonReadError::wrongType(JsonMemberReader::elementPath(arrayPath, index));
        }
        list.append(element.toString());
    }
    return list;
}

QStringList defaultedStringList(const QJsonObject& object, const QString& path,
                                const QString& key) {
    const QJsonValue value = object.value(key);
    // Only a missing or null member gives the empty list. A member of another type goes on to
    // requiredStringList and throws there.
    if (value.isUndefined() || value.isNull()) {
        return {};
    }
    return requiredStringList(object, path, key);
}

QMap<QString, QString> stringMap(const QJsonObject& object, const QString& path) {
    QMap<QString, QString> map;
    for (auto member = object.begin(); member != object.end(); ++member) {
        map.insert(member.key(), JsonMemberReader::requiredString(object, path, member.key()));
    }
    return map;
}

QJsonArray stringArray(const QStringList& list) {
    return QJsonArray::fromStringList(list);
}

QJsonObject stringObject(const QMap<QString, QString>& map) {
    QJsonObject object;
    for (auto entry = map.begin(); entry != map.end(); ++entry) {
        object.insert(entry.key(), entry.value());
    }
    return object;
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<QString>& value) {
    if (value) {
        object.insert(key, *value);
    }
}

void insertOptional(QJsonObject& object, const QString& key, const std::optional<double>& value) {
    if (value) {
        // finiteNumber throws before insert is called, so the object stays unchanged when the
        // value is rejected.
        object.insert(key, finiteNumber(*value, key));
    }
}

double finiteNumber(double value, const QString& key) {
    // Rejects NaN and both infinities; the key serves only to name the member in the message.
    if (!std::isfinite(value)) {
        throw std::invalid_argument(
            QStringLiteral("\"%1\" holds a number that is not finite, which JSON cannot hold")
                .arg(key)
                .toStdString());
    }
    return value;
}

QByteArray encoded(const QJsonObject& object) {
    return PrettyPrintedJson::render(object).toUtf8();
}

void writeFile(const std::filesystem::path& path, const QByteArray& data, bool atomically) {
    const QString name = QString::fromStdString(path.string());
    errno = 0;
    if (atomically) {
        QSaveFile file(name);
        // The data goes to a temporary file that takes the target's place at commit. If a step
        // fails, the file is never committed and an existing target keeps its old content. A short
        // write counts as a failure too.
        if (!file.open(QIODevice::WriteOnly) || file.write(data) != data.size() || !file.commit()) {
            throwFileError(QStringLiteral("write"), path, currentErrorNumber());
        }
        return;
    }
    QFile file(name);
    // Truncation empties an existing file as it is opened, so a later failure can leave it empty
    // or partly written. The explicit flush brings out errors from buffered data here, where they
    // can still be thrown, rather than in the destructor.
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(data) != data.size() ||
        !file.flush()) {
        throwFileError(QStringLiteral("write"), path, currentErrorNumber());
    }
}

} // namespace velmora::TranscriptionQualityBenchmarkJson
