/*
 * Extends the warnings of a file's audio measurements and converts the measurements to and from
 * JSON. Writing and reading share the key constants below, so both sides stay in step. Reading is
 * all or nothing: the two arrays are checked and converted first, then the numbers, and a failure
 * at either stage yields no value instead of a partly filled one.
 */
#include "TranscriptionImportAudioDiagnostics.h"

#include "VelmoraCore/Contracts/Audio/AudioJsonSupport.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"

#include <QJsonArray>

namespace velmora {

namespace {

const QString durationKey = QStringLiteral("durationSeconds");
const QString channelCountKey = QStringLiteral("channelCount");
const QString sampleRateKey = QStringLiteral("sampleRate");
const QString warningsKey = QStringLiteral("warnings");
const QString channelDiagnosticsKey = QStringLiteral("channelDiagnostics");
const QString silenceRatioKey = QStringLiteral("silenceRatio");
const QString clippingRatioKey = QStringLiteral("clippingRatio");

// The array under a required key; none when it is missing or not an array.
std::optional<QJsonArray> requiredArray(const QJsonObject& object, const QString& key) {
    // A missing key gives an undefined value, which is not an array, so absence and a wrong type
    // take the same path.
    const QJsonValue value = object.value(key);
    if (!value.isArray()) {
        return std::nullopt;
    }
    return value.toArray();
}

// One element that is not a string or not a known raw value discards the whole list, so a warning
// is never dropped silently. An empty array gives an empty list, which is a success. Duplicates in
// the input are kept.
std::optional<QList<TranscriptionImportAudioWarning>> warningsFromJson(const QJsonArray& array) {
    QList<TranscriptionImportAudioWarning> warnings;
    for (const QJsonValue& value : array) {
        const auto warning = value.isString()
                                 ? transcriptionImportAudioWarningFromRawValue(value.toString())
                                 : std::nullopt;
        if (!warning) {
            return std::nullopt;
        }
        warnings.append(*warning);
    }
    return warnings;
}

// Follows the same rule as warningsFromJson: the first element that is not an object, or that
// AudioChannelActivity cannot read, ends the read without a result.
std::optional<QList<AudioChannelActivity>> channelsFromJson(const QJsonArray& array) {
    QList<AudioChannelActivity> channels;
    for (const QJsonValue& value : array) {
        const auto channel =
            value.isObject() ? AudioChannelActivity::fromJson(value.toObject()) : std::nullopt;
        if (!channel) {
            return std::nullopt;
        }
        channels.append(*channel);
    }
    return channels;
}

} // namespace

TranscriptionImportAudioDiagnostics TranscriptionImportAudioDiagnostics::addingWarnings(
    const QList<TranscriptionImportAudioWarning>& added) const {
    TranscriptionImportAudioDiagnostics copy = *this;
    for (const TranscriptionImportAudioWarning warning : added) {
        // The check runs against the growing copy, not the original list, which is what stops a
        // warning given twice in the argument from being added twice. With A held and B, A, B
        // added, the result is A, B.
        if (!copy.warnings.contains(warning)) {
            copy.warnings.append(warning);
        }
    }
    return copy;
}

QJsonObject TranscriptionImportAudioDiagnostics::toJson() const {
    QJsonArray warningValues;
    for (const TranscriptionImportAudioWarning warning : warnings) {
        warningValues.append(toRawValue(warning));
    }
    QJsonArray channelValues;
    for (const AudioChannelActivity& channel : channelDiagnostics) {
        channelValues.append(channel.toJson());
    }
    return QJsonObject{
        {durationKey, durationSeconds},
        {channelCountKey, channelCount},
        {sampleRateKey, sampleRate},
        {warningsKey, warningValues},
        {channelDiagnosticsKey, channelValues},
        {silenceRatioKey, silenceRatio},
        {clippingRatioKey, clippingRatio},
    };
}

std::optional<TranscriptionImportAudioDiagnostics>
TranscriptionImportAudioDiagnostics::fromJson(const QJsonObject& object) {
    using namespace AudioJsonSupport;
    const std::optional<QJsonArray> warningValues = requiredArray(object, warningsKey);
    const std::optional<QJsonArray> channelValues = requiredArray(object, channelDiagnosticsKey);
    if (!warningValues || !channelValues) {
        return std::nullopt;
    }
    // Dereferencing is valid only after the check above; the same order is kept for the converted
    // lists below.
    const auto warnings = warningsFromJson(*warningValues);
    const auto channels = channelsFromJson(*channelValues);
    if (!warnings || !channels) {
        return std::nullopt;
    }
    // The number readers report a bad member by throwing, unlike the helpers above, which return
    // nothing. The catch turns that into the empty result callers get for every other malformed
    // input.
    try {
        return TranscriptionImportAudioDiagnostics{
            .durationSeconds = requiredNumber(object, durationKey),
            .channelCount = requiredInteger(object, channelCountKey),
            .sampleRate = requiredNumber(object, sampleRateKey),
            .warnings = *warnings,
            .channelDiagnostics = *channels,
            .silenceRatio = requiredNumber(object, silenceRatioKey),
            .clippingRatio = requiredNumber(object, clippingRatioKey),
        };
    } catch (const AudioSourceDecodingError&) {
        return std::nullopt;
    }
}

} // namespace velmora
