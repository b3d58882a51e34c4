#pragma once

#include <QList>
#include <QString>

#include <array>
#include <optional>

namespace velmora {

// An on-device engine the model settings list.
struct LocalSpeechEngineOption {
    // Raw values equal to the case names.
    enum class ID {
        whisper,
        fastLocalCoreML,
    };
    // Raw values equal to the case names.
    enum class Availability {
        available,
        requiresRuntimeIntegration,
    };

    ID id = ID::whisper;
    QString name{};
    QString summary{};
    Availability availability = Availability::available;

    bool operator==(const LocalSpeechEngineOption&) const = default;

    static LocalSpeechEngineOption whisper();
    static LocalSpeechEngineOption fastLocalCoreML();
    // Whisper, followed by the fast engine when the experimental flag is on.
    static QList<LocalSpeechEngineOption> options(bool includeExperimentalFastLocal);

    // The availability's badge.
    std::optional<QString> availabilityBadgeLabel() const;
    bool isSelectable() const;
};

inline constexpr std::array allLocalSpeechEngineOptionIDs{
    LocalSpeechEngineOption::ID::whisper,
    LocalSpeechEngineOption::ID::fastLocalCoreML,
};

inline constexpr std::array allLocalSpeechEngineAvailabilities{
    LocalSpeechEngineOption::Availability::available,
    LocalSpeechEngineOption::Availability::requiresRuntimeIntegration,
};

QString toRawValue(LocalSpeechEngineOption::ID id);
std::optional<LocalSpeechEngineOption::ID>
localSpeechEngineOptionIDFromRawValue(const QString& rawValue);
QString toRawValue(LocalSpeechEngineOption::Availability availability);
std::optional<LocalSpeechEngineOption::Availability>
localSpeechEngineAvailabilityFromRawValue(const QString& rawValue);

// None for available, "Guarded" for an engine that needs runtime integration.
std::optional<QString> badgeLabel(LocalSpeechEngineOption::Availability availability);

} // namespace velmora
