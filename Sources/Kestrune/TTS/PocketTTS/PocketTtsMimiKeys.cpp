/*
 * Works out from a model's description alone which output is the audio and which output supplies
 * each streaming state's next value. Discovery finds the audio by shape, records the non-latent
 * inputs as states, then pairs states with outputs, by name first and by shape second. If the
 * audio or a state's output cannot be found it throws a DiscoveryError, so callers never receive a
 * half-filled result.
 */
#include "PocketTtsMimiKeys.h"

#include "Kestrune/ML/ShapeText.h"
#include "PocketTtsLayerKeys.h"

#include <algorithm>
#include <deque>

namespace kestrune {

PocketTtsMimiKeys::DiscoveryError::DiscoveryError(Case errorCase, const std::string& text)
    : std::runtime_error(text), case_(errorCase) {}

PocketTtsMimiKeys::DiscoveryError
PocketTtsMimiKeys::DiscoveryError::unmatchedStateInput(const std::string& name,
                                                       const std::vector<std::int64_t>& shape) {
    return {Case::unmatchedStateInput, "PocketTTS Mimi decoder: no output of shape " +
                                           ShapeText::bracketed(shape) + " for state input '" +
                                           name + "'"};
}

PocketTtsMimiKeys::DiscoveryError PocketTtsMimiKeys::DiscoveryError::missingAudioOutput() {
    return {Case::missingAudioOutput,
            "PocketTTS Mimi decoder is missing a [1, 1, 1920] audio output"};
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const ml::MLModel& model) {
    return discover(model.modelDescription());
}

PocketTtsMimiKeys PocketTtsMimiKeys::discover(const ml::MLModelDescription& description) {
    const std::vector<std::int64_t> audioShape{1, 1, 1920};
    // The first output of this shape wins; a later one of the same shape stays a candidate for a
    // state.
    const auto audio = std::find_if(
        description.outputs.begin(), description.outputs.end(),
        [&](const ml::MLFeatureDescription& output) { return output.shape == audioShape; });
    if (audio == description.outputs.end()) {
        throw DiscoveryError::missingAudioOutput();
    }
    PocketTtsMimiKeys keys;
    keys.audioOutput = audio->name;
    for (const ml::MLFeatureDescription& input : description.inputs) {
        if (input.name != "latent") {
            keys.stateShapes[input.name] = input.shape;
        }
    }
    std::vector<std::string> sameName;
    std::map<std::vector<std::int64_t>, std::vector<std::string>> byShape;
    for (const ml::MLFeatureDescription& output : description.outputs) {
        if (output.name == keys.audioOutput) {
            continue;
        }
        // Outputs that share a state input's name stay out of the shape pool, so no other state
        // can take them.
        if (keys.stateShapes.contains(output.name)) {
            sameName.push_back(output.name);
        } else {
            byShape[output.shape].push_back(output.name);
        }
    }
    std::map<std::vector<std::int64_t>, std::deque<std::string>> candidates;
    for (auto& [shape, names] : byShape) {
        PocketTtsLayerKeys::sortByTrailingNumber(names);
        candidates[shape].assign(names.begin(), names.end());
    }
    // Walk order and sorted pool together decide the pairs. If attn0_offset and attn1_offset are
    // the only states of shape [1], and its pool holds out_12 and out_7, sorting gives out_7,
    // out_12, so attn0_offset takes out_7 and attn1_offset out_12.
    for (const std::string_view stateName : canonicalStateOrder) {
        const std::string name(stateName);
        const auto state = keys.stateShapes.find(name);
        // A listed state that the model does not have is skipped without an error.
        if (state == keys.stateShapes.end()) {
            continue;
        }
        if (std::find(sameName.begin(), sameName.end(), name) != sameName.end()) {
            keys.stateMapping.push_back({name, name});
            continue;
        }
        const auto available = candidates.find(state->second);
        if (available == candidates.end() || available->second.empty()) {
            throw DiscoveryError::unmatchedStateInput(name, state->second);
        }
        // Taking the name off the queue keeps one output from serving two states.
        keys.stateMapping.push_back({name, available->second.front()});
        available->second.pop_front();
    }
    return keys;
}

} // namespace kestrune
