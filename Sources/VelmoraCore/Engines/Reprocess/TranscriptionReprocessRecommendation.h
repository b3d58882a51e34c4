#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"

#include <QJsonObject>
#include <QString>

#include <optional>

namespace velmora {

// A titled suggestion to re-transcribe locally with one profile; identified by
// the profile's id.
struct TranscriptionReprocessRecommendation {
    QString title;
    QString detail;
    TranscriptionReprocessProfile profile;

    bool operator==(const TranscriptionReprocessRecommendation&) const = default;

    // The closing sentence every local reprocess detail carries, which a
    // card listing several recommendations says once for all of them.
    static constexpr QStringView keepsCurrentNote =
        u"Current transcript and summary stay visible until the replacement succeeds.";

    const QString& id() const { return profile.id; }
    // The detail without its closing keepsCurrentNote, when it ends with it.
    QString detailWithoutNote() const;

    // {"title", "detail", "profile": profile object}.
    QJsonObject toJson() const;
    // All three keys are required; the profile must read back.
    static std::optional<TranscriptionReprocessRecommendation> fromJson(const QJsonObject& object);
};

} // namespace velmora
