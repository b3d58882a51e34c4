/*
 * Converts one quality finding to and from a two-key JSON object, with both directions sharing the
 * key constants so that a written finding reads back.
 */
#include "TranscriptionQualityIssue.h"

namespace velmora {

namespace {
const QString kindKey = QStringLiteral("kind");
const QString messageKey = QStringLiteral("message");
} // namespace

QJsonObject TranscriptionQualityIssue::toJson() const {
    return QJsonObject{{kindKey, toRawValue(kind)}, {messageKey, message}};
}

std::optional<TranscriptionQualityIssue>
TranscriptionQualityIssue::fromJson(const QJsonObject& object) {
    const auto kindValue = object.value(kindKey);
    const auto messageValue = object.value(messageKey);
    if (!kindValue.isString() || !messageValue.isString()) {
        return std::nullopt;
    }
    // An unknown kind rejects the finding as a whole, because no neutral kind exists to stand in
    // for it.
    const auto kind = transcriptionQualityIssueKindFromRawValue(kindValue.toString());
    if (!kind) {
        return std::nullopt;
    }
    return TranscriptionQualityIssue{*kind, messageValue.toString()};
}

} // namespace velmora
