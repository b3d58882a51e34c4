/*
 * Converts a re-run suggestion to and from JSON, with the profile as a nested object, and can cut
 * the shared closing note from its detail.
 */
#include "TranscriptionReprocessRecommendation.h"

namespace velmora {

namespace {
const QString titleKey = QStringLiteral("title");
const QString detailKey = QStringLiteral("detail");
const QString profileKey = QStringLiteral("profile");
} // namespace

QString TranscriptionReprocessRecommendation::detailWithoutNote() const {
    if (!detail.endsWith(keepsCurrentNote)) {
        return detail;
    }
    // Trimming removes the space that joined the note to the text before it. A detail that
    // consists of the note alone becomes empty.
    return detail.first(detail.size() - keepsCurrentNote.size()).trimmed();
}

QJsonObject TranscriptionReprocessRecommendation::toJson() const {
    return QJsonObject{{titleKey, title}, {detailKey, detail}, {profileKey, profile.toJson()}};
}

std::optional<TranscriptionReprocessRecommendation>
TranscriptionReprocessRecommendation::fromJson(const QJsonObject& object) {
    const auto titleValue = object.value(titleKey);
    const auto detailValue = object.value(detailKey);
    const auto profileValue = object.value(profileKey);
    if (!titleValue.isString() || !detailValue.isString() || !profileValue.isObject()) {
        return std::nullopt;
    }
    // The profile applies its own checks, so one unknown policy inside it rejects the entire
    // recommendation.
    const auto decodedProfile = TranscriptionReprocessProfile::fromJson(profileValue.toObject());
    if (!decodedProfile) {
        return std::nullopt;
    }
    return TranscriptionReprocessRecommendation{titleValue.toString(), detailValue.toString(),
                                                *decodedProfile};
}

} // namespace velmora
