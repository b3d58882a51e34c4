#pragma once

#include <QByteArray>
#include <QString>

// The pieces of a multipart/form-data body. Each call appends to the body in
// place. The caller picks the boundary, sends the content type
// "multipart/form-data; boundary=<boundary>" and ends the body with
// "--<boundary>--\r\n". A piece whose text is not valid Unicode (and so has no
// UTF-8 form) is left out; the other pieces are still appended.
namespace velmora::MultipartFormData {

// One text field: the boundary line, the Content-Disposition header, an empty
// line, the value and a line break.
void appendMultipart(QByteArray& body, const QString& boundary, const QString& name,
                     const QString& value);

// One file field: the boundary line, the Content-Disposition header with the
// file name, the Content-Type header, an empty line, the bytes unchanged and a
// line break.
void appendMultipartFile(QByteArray& body, const QString& boundary, const QString& name,
                         const QString& filename, const QString& mimeType, const QByteArray& data);

// The head of a file field: the boundary line, the Content-Disposition header
// with the file name, the Content-Type header and an empty line. The file's
// bytes follow it.
void appendMultipartFileHeader(QByteArray& body, const QString& boundary, const QString& name,
                               const QString& filename, const QString& mimeType);

// The UTF-8 bytes of the text.
void appendUTF8(QByteArray& body, const QString& text);

} // namespace velmora::MultipartFormData
