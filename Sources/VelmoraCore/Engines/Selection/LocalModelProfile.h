#pragma once

#include "VelmoraCore/Engines/Selection/SystemCapabilityProfile.h"
#include "VelmoraCore/Engines/Whisper/WhisperModel.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <array>
#include <optional>

namespace velmora {

// A quality profile the settings offer instead of single model files: a
// fixed list of compatible Whisper models, the first one preferred.
struct LocalModelProfile {
    // Encoded as its raw value, equal to the case name.
    enum class ID {
        fast,
        balanced,
        accurate,
        max,
    };

    ID id = ID::balanced;
    QString name{};
    QString summary{};
    QString preferredModelID{};
    // In order of preference; the first is preferredModelID.
    QStringList compatibleModelIDs{};

    bool operator==(const LocalModelProfile&) const = default;

    static LocalModelProfile fast();
    static LocalModelProfile balanced();
    static LocalModelProfile accurate();
    static LocalModelProfile max();
    // fast, balanced, accurate, max.
    static const QList<LocalModelProfile>& all();

    // Whether the identifier is among compatibleModelIDs; false for none.
    bool contains(const std::optional<QString>& modelID) const;
    // The first compatible identifier (in the profile's order) that one of
    // the models has, as that model.
    std::optional<WhisperModel> bestDownloadedModel(const QList<WhisperModel>& models) const;
    // The catalogue entry of preferredModelID; should it be missing, the
    // catalogue's upgrade choice for this machine.
    WhisperModel preferredModel() const;
    // What a button that downloads the profile says: "Download Balanced".
    QString downloadTitle() const { return QStringLiteral("Download ") + name; }

    // The first profile listing the identifier; none for none.
    static std::optional<LocalModelProfile> profile(const std::optional<QString>& modelID);
    // The profile holding the catalogue's upgrade choice for the machine,
    // balanced when no profile holds it.
    static LocalModelProfile recommendedProfile(const SystemCapabilityProfile& machine);
};

inline constexpr std::array allLocalModelProfileIDs{
    LocalModelProfile::ID::fast,
    LocalModelProfile::ID::balanced,
    LocalModelProfile::ID::accurate,
    LocalModelProfile::ID::max,
};

QString toRawValue(LocalModelProfile::ID id);
std::optional<LocalModelProfile::ID> localModelProfileIDFromRawValue(const QString& rawValue);

} // namespace velmora
