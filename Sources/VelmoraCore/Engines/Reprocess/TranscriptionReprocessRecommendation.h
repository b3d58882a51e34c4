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

    const QString& id() const { return profile.id; }

    // {"title", "detail", "profile": profile object}.
    QJsonObject toJson() const;
    // All three keys are required; the profile must read back.
    static std::optional<TranscriptionReprocessRecommendation> fromJson(const QJsonObject& object);
};

} // namespace velmora
