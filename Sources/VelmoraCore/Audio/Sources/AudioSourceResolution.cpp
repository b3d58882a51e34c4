/*
 * Looks up a remembered source among the present inputs and reports the outcome as a value.
 * resolve() picks one criterion, name or index, and passes it to foundIf(), which takes the first
 * match; deviceID() reads the number from such a result. identityForChosenDevice() goes the other
 * way, from a current number to an identity worth storing.
 */
#include "AudioSourceResolution.h"

#include <algorithm>

namespace velmora {
namespace {

AudioSourceResolution foundIf(const QList<AudioInputSourceDevice>& presentSources,
                              const auto& matches) {
    const auto found = std::find_if(presentSources.begin(), presentSources.end(), matches);
    if (found == presentSources.end()) {
        return AudioSourceResolution{AudioSourceResolution::Kind::unavailable, std::nullopt};
    }
    return AudioSourceResolution{AudioSourceResolution::Kind::present, *found};
}

} // namespace

AudioSourceResolution
AudioSourceResolution::resolve(const std::optional<AudioSourceIdentity>& source,
                               const QList<AudioInputSourceDevice>& presentSources) {
    if (!source) {
        return {};
    }
    // This branch returns even without a match, so a named source that is gone becomes unavailable
    // and does not fall back to its index. With the name "mic_a" and stored index 3, a present
    // "mic_b" at index 3 is not chosen.
    if (const std::optional<QString> name = stableName(*source)) {
        return foundIf(presentSources,
                       [&](const AudioInputSourceDevice& device) { return device.uid == name; });
    }
    if (const std::optional<quint32> storedIndex = source->coreAudioDeviceID) {
        return foundIf(presentSources, [&](const AudioInputSourceDevice& device) {
            return device.id == *storedIndex;
        });
    }
    return {};
}

std::optional<QString> AudioSourceResolution::stableName(const AudioSourceIdentity& source) {
    if (!source.deviceUID || source.deviceUID->isEmpty()) {
        return std::nullopt;
    }
    return source.deviceUID;
}

std::optional<quint32> AudioSourceResolution::deviceID() const {
    return device ? std::optional(device->id) : std::nullopt;
}

std::optional<AudioSourceIdentity> AudioSourceResolution::identityForChosenDevice(
    quint32 deviceID, const QList<AudioInputSourceDevice>& presentSources) {
    const auto chosen =
        std::find_if(presentSources.begin(), presentSources.end(),
                     [&](const AudioInputSourceDevice& device) { return device.id == deviceID; });
    if (chosen == presentSources.end()) {
        return std::nullopt;
    }
    return chosen->sourceIdentity();
}

} // namespace velmora
