/*
 * Converts one channel's measurement to a JSON object and back, with both directions sharing the
 * key constants so that the names cannot drift apart. Going out, jsonNumber shortens rms and peak;
 * coming in, fromJson narrows them to float again and turns a decoding error into an empty result.
 */
#include "AudioChannelActivity.h"

#include "VelmoraCore/Contracts/Audio/AudioJsonSupport.h"
#include "VelmoraCore/Contracts/Audio/AudioSourceDecodingError.h"

#include <array>
#include <charconv>

namespace velmora {
namespace {

const QString indexKey = QStringLiteral("index");
const QString rmsKey = QStringLiteral("rms");
const QString peakKey = QStringLiteral("peak");
const QString activeKey = QStringLiteral("isActive");
const QString clippingKey = QStringLiteral("isClipping");

// The double whose shortest text is the float's shortest text, so the JSON
// shows 0.35355338 rather than the widened 0.3535533845424652.
double jsonNumber(float value) {
    std::array<char, 32> text{};
    const auto written = std::to_chars(text.data(), text.data() + text.size(), value);
    // from_chars leaves its target untouched when it cannot parse, so the plainly widened value is
    // the fallback.
    double widened = value;
    std::from_chars(text.data(), written.ptr, widened);
    return widened;
}

} // namespace

QJsonObject AudioChannelActivity::toJson() const {
    return QJsonObject{
        {indexKey, index},     {rmsKey, jsonNumber(rms)}, {peakKey, jsonNumber(peak)},
        {activeKey, isActive}, {clippingKey, isClipping},
    };
}

std::optional<AudioChannelActivity> AudioChannelActivity::fromJson(const QJsonObject& object) {
    using namespace AudioJsonSupport;
    try {
        // The flags are taken as stored, not judged again from rms and peak.
        return AudioChannelActivity{
            .index = requiredInteger(object, indexKey),
            .rms = static_cast<float>(requiredNumber(object, rmsKey)),
            .peak = static_cast<float>(requiredNumber(object, peakKey)),
            .isActive = requiredBoolean(object, activeKey),
            .isClipping = requiredBoolean(object, clippingKey),
        };
    } catch (const AudioSourceDecodingError&) {
        return std::nullopt;
    }
}

} // namespace velmora
