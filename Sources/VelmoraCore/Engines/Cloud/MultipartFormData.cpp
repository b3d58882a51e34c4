/*
 * Writes the parts of a multipart/form-data body onto the end of a byte array that the caller
 * owns. Text goes through appendUTF8, while a file's bytes are appended raw between its header and
 * the closing line break, so binary audio is never re-encoded.
 */
#include "MultipartFormData.h"

#include <QStringEncoder>

namespace velmora::MultipartFormData {

namespace {

const QString lineBreak = QStringLiteral("\r\n");

QString boundaryLine(const QString& boundary) {
    return QStringLiteral("--") + boundary + lineBreak;
}

} // namespace

void appendUTF8(QByteArray& body, const QString& text) {
    // Stateless makes a high surrogate at the end of the text count as an error at once instead of
    // being kept for a next call.
    QStringEncoder encoder(QStringEncoder::Utf8, QStringEncoder::Flag::Stateless);
    // encode() converts lazily: storing the result in a QByteArray runs the conversion, so
    // hasError() is meaningful only after this line.
    const QByteArray bytes = encoder.encode(text);
    if (encoder.hasError()) {
        return;
    }
    body.append(bytes);
}

void appendMultipart(QByteArray& body, const QString& boundary, const QString& name,
                     const QString& value) {
    appendUTF8(body, boundaryLine(boundary));
    appendUTF8(body, QStringLiteral("Content-Disposition: form-data; name=\"") + name +
                         QStringLiteral("\"") + lineBreak + lineBreak);
    appendUTF8(body, value + lineBreak);
}

void appendMultipartFileHeader(QByteArray& body, const QString& boundary, const QString& name,
                               const QString& filename, const QString& mimeType) {
    appendUTF8(body, boundaryLine(boundary));
    appendUTF8(body, QStringLiteral("Content-Disposition: form-data; name=\"") + name +
                         QStringLiteral("\"; filename=\"") + filename + QStringLiteral("\"") +
                         lineBreak);
    appendUTF8(body, QStringLiteral("Content-Type: ") + mimeType + lineBreak + lineBreak);
}

void appendMultipartFile(QByteArray& body, const QString& boundary, const QString& name,
                         const QString& filename, const QString& mimeType, const QByteArray& data) {
    appendMultipartFileHeader(body, boundary, name, filename, mimeType);
    body.append(data);
    appendUTF8(body, lineBreak);
}

} // namespace velmora::MultipartFormData
