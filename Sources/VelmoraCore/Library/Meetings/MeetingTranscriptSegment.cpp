/*
 * Holds the JSON form of a timed transcript piece and derives its id from the two times and the
 * text. The id is computed on each call and never stored, so segments with equal times and text
 * share one id.
 */
#include "MeetingTranscriptSegment.h"

#include "VelmoraCore/Library/Meetings/MeetingJsonSupport.h"

#include <array>
#include <charconv>
#include <cmath>

namespace velmora {

using MeetingJsonSupport::requiredNumber;
using MeetingJsonSupport::requiredObject;
using MeetingJsonSupport::requiredString;

namespace {

// The shortest decimal text that reads back as the same value, with ".0"
// after a whole number written without exponent.
QString decimalText(double value) {
    // The shortest form of a double takes at most 24 characters, so the buffer is large enough and
    // the error code needs no check.
    std::array<char, 64> buffer{};
    const auto result = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value);
    QString text = QString::fromLatin1(buffer.data(), result.ptr - buffer.data());
    // 3 becomes "3.0", while "1.5" and "1e+22" stay as they are. Infinity and NaN contain neither
    // a point nor, as text, a number to extend, so they are excluded by the finite test.
    if (std::isfinite(value) && !text.contains(u'.') && !text.contains(u'e')) {
        text += QStringLiteral(".0");
    }
    return text;
}

} // namespace

QString MeetingTranscriptSegment::id() const {
    return decimalText(startTime) + u'-' + decimalText(endTime) + u'-' + text;
}

QJsonObject MeetingTranscriptSegment::toJson() const {
    return QJsonObject{
        {QStringLiteral("startTime"), startTime},
        {QStringLiteral("endTime"), endTime},
        {QStringLiteral("text"), text},
    };
}

MeetingTranscriptSegment MeetingTranscriptSegment::fromJson(const QJsonValue& value) {
    const QJsonObject object = requiredObject(value, QStringLiteral("segment"));
    return MeetingTranscriptSegment{
        requiredNumber(object, QStringLiteral("startTime")),
        requiredNumber(object, QStringLiteral("endTime")),
        requiredString(object, QStringLiteral("text")),
    };
}

} // namespace velmora
