/*
 * Describes the local speech engines as plain values and converts their identifiers and
 * availability to and from text. Availability is the one property behind both the badge and
 * selectability, so an engine's factory decides how it is presented by setting that field. The
 * option list is built afresh from those factories on each call.
 */
#include "LocalSpeechEngineOption.h"

#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

QString toRawValue(LocalSpeechEngineOption::ID id) {
    switch (id) {
    case LocalSpeechEngineOption::ID::whisper:
        return QStringLiteral("whisper");
    case LocalSpeechEngineOption::ID::fastLocalCoreML:
        return QStringLiteral("fastLocalCoreML");
    }
    Q_UNREACHABLE();
    return {};
}

// The candidates come from allLocalSpeechEngineOptionIDs, so a new identifier has to be added to
// that array as well as to the switch above.
std::optional<LocalSpeechEngineOption::ID>
localSpeechEngineOptionIDFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allLocalSpeechEngineOptionIDs, rawValue);
}

QString toRawValue(LocalSpeechEngineOption::Availability availability) {
    switch (availability) {
    case LocalSpeechEngineOption::Availability::available:
        return QStringLiteral("available");
    case LocalSpeechEngineOption::Availability::requiresRuntimeIntegration:
        return QStringLiteral("requiresRuntimeIntegration");
    }
    Q_UNREACHABLE();
    return {};
}

std::optional<LocalSpeechEngineOption::Availability>
localSpeechEngineAvailabilityFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allLocalSpeechEngineAvailabilities, rawValue);
}

// An empty result means there is no badge to show, which differs from a badge with empty text.
std::optional<QString> badgeLabel(LocalSpeechEngineOption::Availability availability) {
    switch (availability) {
    case LocalSpeechEngineOption::Availability::available:
        return std::nullopt;
    case LocalSpeechEngineOption::Availability::requiresRuntimeIntegration:
        return QStringLiteral("Guarded");
    }
    Q_UNREACHABLE();
    return std::nullopt;
}

LocalSpeechEngineOption LocalSpeechEngineOption::whisper() {
    return {
        .id = ID::whisper,
        .name = QStringLiteral("Whisper"),
        .summary = QStringLiteral("Supported local engine in this build."),
        .availability = Availability::available,
    };
}

// This engine is listed but not selectable, because isSelectable accepts nothing but available.
// Changing the availability here would remove the badge and enable selection together.
LocalSpeechEngineOption LocalSpeechEngineOption::fastLocalCoreML() {
    return {
        .id = ID::fastLocalCoreML,
        .name = QStringLiteral("Fast local"),
        .summary = QStringLiteral("Fast local engine \u2014 coming in future update."),
        .availability = Availability::requiresRuntimeIntegration,
    };
}

// Whisper is in both results, so the list is never empty and its first entry is selectable with
// either flag.
QList<LocalSpeechEngineOption> LocalSpeechEngineOption::options(bool includeExperimentalFastLocal) {
    if (includeExperimentalFastLocal) {
        return {whisper(), fastLocalCoreML()};
    }
    return {whisper()};
}

std::optional<QString> LocalSpeechEngineOption::availabilityBadgeLabel() const {
    return badgeLabel(availability);
}

bool LocalSpeechEngineOption::isSelectable() const {
    return availability == Availability::available;
}

} // namespace velmora
