/*
 * Pins the bytes that the multipart helpers append to a body: the delimiter line, the headers, an
 * empty line, the value and a line break. The helpers only append, one part per call, and no
 * closing delimiter is written by them.
 */
#include "VelmoraCore/Engines/Cloud/MultipartFormData.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using namespace MultipartFormData;

TEST(MultipartFormDataTests, TextFieldIsBoundaryHeaderEmptyLineAndValue) {
    QByteArray body;
    appendMultipart(body, "B", "model", "whisper-1");
    EXPECT_EQ(body, QByteArray("--B\r\n"
                               "Content-Disposition: form-data; name=\"model\"\r\n"
                               "\r\n"
                               "whisper-1\r\n"));
}

TEST(MultipartFormDataTests, EmptyValueKeepsTheEmptyLineAndFinalLineBreak) {
    // Starting from a body that is not empty shows that the part is added directly after it, with
    // no separator of its own.
    QByteArray body("existing");
    appendMultipart(body, "B", "prompt", "");
    EXPECT_EQ(body, QByteArray("existing--B\r\n"
                               "Content-Disposition: form-data; name=\"prompt\"\r\n"
                               "\r\n"
                               "\r\n"));
}

TEST(MultipartFormDataTests, FileFieldCarriesNameTypeAndBytesUnchanged) {
    QByteArray body;
    // The length of 8 is given because the data contains a zero byte. Its own line break at the
    // end must survive next to the one the helper adds.
    const QByteArray audio("RIFF\0\xff\r\n", 8);
    appendMultipartFile(body, "xyz", "file", "audio.wav", "audio/wav", audio);
    EXPECT_EQ(body, QByteArray("--xyz\r\n"
                               "Content-Disposition: form-data; name=\"file\"; "
                               "filename=\"audio.wav\"\r\n"
                               "Content-Type: audio/wav\r\n"
                               "\r\n") +
                        audio + QByteArray("\r\n"));
}

TEST(MultipartFormDataTests, NonAsciiTextIsWrittenAsUtf8) {
    QByteArray body;
    appendUTF8(body, QString::fromUtf8("Grüße — 日本"));
    EXPECT_EQ(body, QByteArray("Gr\xc3\xbc\xc3\x9f"
                               "e \xe2\x80\x94 \xe6\x97\xa5\xe6\x9c\xac"));
}

TEST(MultipartFormDataTests, PieceWithoutUtf8FormIsLeftOutAndTheRestAppended) {
    // Half of a surrogate pair is not a character, so it cannot be written as UTF-8.
    const QString loneSurrogate(QChar(0xD800));
    QByteArray body;
    // The piece is dropped as a whole: the readable "bad " goes with it, and so does the line
    // break that would follow the value.
    appendMultipart(body, "B", "prompt", QStringLiteral("bad ") + loneSurrogate);
    // The value piece is skipped; the boundary and header pieces remain.
    EXPECT_EQ(body, QByteArray("--B\r\n"
                               "Content-Disposition: form-data; name=\"prompt\"\r\n"
                               "\r\n"));
}

} // namespace
} // namespace velmora
