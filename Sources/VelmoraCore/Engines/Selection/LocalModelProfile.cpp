/*
 * Builds the four fixed model profiles and maps between them, their raw values and Whisper model
 * identifiers. Each factory passes an ordered identifier list to one helper, and that order drives
 * the rest: the first entry is the preferred model, and the downloaded model is searched for in
 * the same order. Lookups by model walk the shared list of profiles, and the recommendation feeds
 * the catalogue's upgrade choice through that same lookup.
 */
#include "LocalModelProfile.h"

#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Support/RawValueSupport.h"

namespace velmora {

namespace {

// The identifier list must not be empty, because first() has no element to return otherwise.
// Taking the preferred model from the list keeps preferredModelID and the head of
// compatibleModelIDs equal.
LocalModelProfile makeProfile(LocalModelProfile::ID id, const QString& name, const QString& summary,
                              const QStringList& compatibleModelIDs) {
    return {
        .id = id,
        .name = name,
        .summary = summary,
        .preferredModelID = compatibleModelIDs.first(),
        .compatibleModelIDs = compatibleModelIDs,
    };
}

} // namespace

QString toRawValue(LocalModelProfile::ID id) {
    switch (id) {
    case LocalModelProfile::ID::fast:
        return QStringLiteral("fast");
    case LocalModelProfile::ID::balanced:
        return QStringLiteral("balanced");
    case LocalModelProfile::ID::accurate:
        return QStringLiteral("accurate");
    case LocalModelProfile::ID::max:
        return QStringLiteral("max");
    }
    // The switch has no default, so a compiler that checks enum switches can point out a case
    // without a raw value. Only a value outside the enum gets this far.
    Q_UNREACHABLE();
    return {};
}

std::optional<LocalModelProfile::ID> localModelProfileIDFromRawValue(const QString& rawValue) {
    return enumFromRawValue(allLocalModelProfileIDs, rawValue);
}

LocalModelProfile LocalModelProfile::fast() {
    return makeProfile(ID::fast, QStringLiteral("Fast"),
                       QStringLiteral("Lowest latency for quick replies and short notes."),
                       {QStringLiteral("ggml-tiny"), QStringLiteral("ggml-tiny.en")});
}

LocalModelProfile LocalModelProfile::balanced() {
    return makeProfile(ID::balanced, QStringLiteral("Balanced"),
                       QStringLiteral("Recommended everyday profile for speed, size, and quality."),
                       {QStringLiteral("ggml-large-v3-turbo-q5_0"), QStringLiteral("ggml-small"),
                        QStringLiteral("ggml-small.en"), QStringLiteral("ggml-base"),
                        QStringLiteral("ggml-base.en")});
}

LocalModelProfile LocalModelProfile::accurate() {
    return makeProfile(ID::accurate, QStringLiteral("Accurate"),
                       QStringLiteral("Higher quality for longer dictation and tougher audio."),
                       {QStringLiteral("ggml-large-v3-turbo"), QStringLiteral("ggml-medium")});
}

LocalModelProfile LocalModelProfile::max() {
    return makeProfile(
        ID::max, QStringLiteral("Max"),
        QStringLiteral("Largest local model when quality matters more than disk size."),
        {QStringLiteral("ggml-large-v3")});
}

const QList<LocalModelProfile>& LocalModelProfile::all() {
    // Built on the first call and shared afterwards, so the returned reference stays valid until
    // program exit. No identifier appears in two profiles; if one did, this order would decide
    // which profile claims it.
    static const QList<LocalModelProfile> profiles{fast(), balanced(), accurate(), max()};
    return profiles;
}

bool LocalModelProfile::contains(const std::optional<QString>& modelID) const {
    // The optional is tested before it is dereferenced. The match is on the whole identifier, so
    // "ggml-small" and "ggml-small.en" are separate entries.
    return modelID && compatibleModelIDs.contains(*modelID);
}

std::optional<WhisperModel>
LocalModelProfile::bestDownloadedModel(const QList<WhisperModel>& models) const {
    // The profile's list is the outer loop, so its preference wins over the order of the models
    // passed in. For balanced with ggml-base and then ggml-small downloaded, ggml-small is
    // returned because it stands earlier in the profile.
    for (const auto& modelID : compatibleModelIDs) {
        for (const auto& model : models) {
            if (model.id == modelID) {
                return model;
            }
        }
    }
    return std::nullopt;
}

WhisperModel LocalModelProfile::preferredModel() const {
    if (const auto model = WhisperModelCatalog::model(preferredModelID)) {
        return *model;
    }
    SystemCapabilityProfile machine = SystemCapabilityProfile::current();
    // The fallback chooses as if the CPU could run on-device models, whatever was measured, while
    // memory and processor count stay those of this machine.
    machine.isAppleSilicon = true;
    return WhisperModelCatalog::preferredUpgradeModel(machine, WhisperModelCatalog::allModels());
}

std::optional<LocalModelProfile> LocalModelProfile::profile(const std::optional<QString>& modelID) {
    if (!modelID) {
        return std::nullopt;
    }
    for (const auto& candidate : all()) {
        if (candidate.contains(modelID)) {
            return candidate;
        }
    }
    return std::nullopt;
}

LocalModelProfile LocalModelProfile::recommendedProfile(const SystemCapabilityProfile& machine) {
    const WhisperModel upgrade =
        WhisperModelCatalog::preferredUpgradeModel(machine, WhisperModelCatalog::allModels());
    // The result is the profile that lists the upgrade model, whose own preferred model can
    // differ. An upgrade of ggml-small gives balanced, which prefers ggml-large-v3-turbo-q5_0.
    return profile(upgrade.id).value_or(balanced());
}

} // namespace velmora
