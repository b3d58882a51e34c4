/*
 * Decides which model outputs belong to which layer, as lists whose element i stands for layer i.
 * Discovery sorts a model's outputs into lists by declared shape, orders each list by the numbers
 * inside the names, and then compares the list lengths with the expected layer count. The layer is
 * thus an entry's rank after sorting, so the numbers may have gaps. The fixed-name path consults
 * no model and builds its lists in layer order directly.
 */
#include "PocketTtsLayerKeys.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <charconv>
#include <limits>
#include <tuple>

namespace kestrune {

namespace {

// Shapes are compared whole, rank included, so a [1, 1, 1] output is not taken for a [1] position.
const std::vector<std::int64_t> cacheShape{2, 1, 512, 16, 64};
const std::vector<std::int64_t> positionShape{1};
const std::vector<std::int64_t> transformerShape{1, 1, 1024};
const std::vector<std::int64_t> eosShape{1, 1, 1};

// Sort key for names without a number: the largest value puts them after the numbered ones.
constexpr std::int64_t unnumbered = std::numeric_limits<std::int64_t>::max();

// A decimal integer with an optional sign that fits 64 bits, the whole text.
std::optional<std::int64_t> decimalInteger(std::string_view text) {
    // from_chars takes a leading minus but no plus, so the plus is removed here; without the inner
    // check "+-5" would then read as -5.
    if (!text.empty() && text.front() == '+') {
        text.remove_prefix(1);
        if (!text.empty() && text.front() == '-') {
            return std::nullopt;
        }
    }
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (text.empty() || error != std::errc() || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The layer of a "new_cache_<n>_..." name: (n - 1) / 2.
std::optional<std::int64_t> cacheLayerIndex(const std::string& name) {
    constexpr std::string_view prefix = "new_cache_";
    if (!name.starts_with(prefix)) {
        return std::nullopt;
    }
    // The number must be closed by another underscore: "new_cache_5_x" holds 5, while
    // "new_cache_5" has no layer.
    const std::size_t end = name.find('_', prefix.size());
    if (end == std::string::npos) {
        return std::nullopt;
    }
    const std::optional<std::int64_t> number =
        decimalInteger(std::string_view(name).substr(prefix.size(), end - prefix.size()));
    if (!number) {
        return std::nullopt;
    }
    // Two consecutive numbers share a layer: 1 and 2 give 0, 3 and 4 give 1, 5 gives 2.
    return (*number - 1) / 2;
}

void sortByKey(std::vector<std::string>& names,
               std::optional<std::int64_t> (*index)(const std::string&)) {
    std::stable_sort(names.begin(), names.end(),
                     [index](const std::string& a, const std::string& b) {
                         // The name breaks ties, so the result does not depend on the model's
                         // output order. The tuples only refer to the value_or temporaries, so
                         // they must be built and compared within this one expression.
                         return std::forward_as_tuple(index(a).value_or(unnumbered), a) <
                                std::forward_as_tuple(index(b).value_or(unnumbered), b);
                     });
}

} // namespace

PocketTtsLayerKeys::DiscoveryError::DiscoveryError(Case errorCase, const std::string& text)
    : std::runtime_error(text), case_(errorCase) {}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::shapeMismatch(
    const std::string& modelName, std::int64_t expectedLayers, std::int64_t actualCaches) {
    return {Case::shapeMismatch, "PocketTTS layer-key discovery on " + modelName + ": expected " +
                                     std::to_string(expectedLayers) + " cache outputs, found " +
                                     std::to_string(actualCaches)};
}

PocketTtsLayerKeys::DiscoveryError PocketTtsLayerKeys::DiscoveryError::positionMismatch(
    const std::string& modelName, std::int64_t cacheCount, std::int64_t positionCount) {
    return {Case::positionMismatch, "PocketTTS layer-key discovery on " + modelName + ": " +
                                        std::to_string(cacheCount) + " cache outputs but " +
                                        std::to_string(positionCount) + " position outputs"};
}

PocketTtsLayerKeys::DiscoveryError
PocketTtsLayerKeys::DiscoveryError::missingFlowLMOutputs(const std::string& modelName,
                                                         bool hasTransformer, bool hasEos) {
    return {Case::missingFlowLMOutputs,
            "PocketTTS " + modelName + " missing flowlm outputs (transformer=" +
                (hasTransformer ? "true" : "false") + ", eos=" + (hasEos ? "true" : "false") + ")"};
}

std::optional<std::int64_t> PocketTtsLayerKeys::trailingNumber(const std::string& name) {
    const std::vector<std::string> characters = UnicodeText::graphemeClusters(name);
    std::string run;
    for (auto character = characters.rbegin(); character != characters.rend(); ++character) {
        const std::u32string scalars = UnicodeText::scalars(*character);
        // Characters of any Unicode numeric type extend the run, and the ASCII test below then
        // rejects the run as a whole: a name ending in "²3" gives nothing rather than 3.
        if (scalars.empty() || !UnicodeText::numericType(scalars.front())) {
            break;
        }
        // The walk goes backwards, so each character is put in front: "layer12" collects "2", then
        // "12".
        run.insert(0, *character);
    }
    if (run.empty() ||
        !std::all_of(run.begin(), run.end(), [](char c) { return c >= '0' && c <= '9'; })) {
        return std::nullopt;
    }
    return decimalInteger(run);
}

void PocketTtsLayerKeys::sortByTrailingNumber(std::vector<std::string>& names) {
    sortByKey(names, &PocketTtsLayerKeys::trailingNumber);
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const ml::MLModel& model, ModelKind kind,
                                                std::int64_t expectedLayers,
                                                const std::string& modelName) {
    return discover(model.modelDescription(), kind, expectedLayers, modelName);
}

PocketTtsLayerKeys PocketTtsLayerKeys::discover(const ml::MLModelDescription& description,
                                                ModelKind kind, std::int64_t expectedLayers,
                                                const std::string& modelName) {
    PocketTtsLayerKeys keys;
    for (const ml::MLFeatureDescription& output : description.outputs) {
        if (output.shape == cacheShape) {
            keys.cacheKeys.push_back(output.name);
        } else if (output.shape == positionShape) {
            keys.positionKeys.push_back(output.name);
        } else if (output.shape == transformerShape) {
            keys.transformerOut = output.name;
        } else if (output.shape == eosShape) {
            keys.eosLogit = output.name;
        }
    }
    // Cache and position names carry their numbers differently, so each list has its own sort key.
    // Both must end up in layer order, because they are paired by index.
    sortByKey(keys.cacheKeys, &cacheLayerIndex);
    sortByTrailingNumber(keys.positionKeys);
    const auto caches = static_cast<std::int64_t>(keys.cacheKeys.size());
    const auto positions = static_cast<std::int64_t>(keys.positionKeys.size());
    // Caches are checked first, so a position error always reports a cache count equal to the
    // expected one.
    if (caches != expectedLayers) {
        throw DiscoveryError::shapeMismatch(modelName, expectedLayers, caches);
    }
    if (positions != expectedLayers) {
        throw DiscoveryError::positionMismatch(modelName, caches, positions);
    }
    // A conditioning model may still have outputs of these shapes; they are dropped so that its
    // keys name no hidden state or logit.
    if (kind == ModelKind::cond) {
        keys.transformerOut.reset();
        keys.eosLogit.reset();
    } else if (!keys.transformerOut || !keys.eosLogit) {
        throw DiscoveryError::missingFlowLMOutputs(modelName, keys.transformerOut.has_value(),
                                                   keys.eosLogit.has_value());
    }
    return keys;
}

PocketTtsLayerKeys PocketTtsLayerKeys::aneKeys(std::int64_t layers, ModelKind kind) {
    PocketTtsLayerKeys keys;
    // Engaged even for zero layers, so the presence of this list marks separate key and value
    // caches.
    keys.vCacheKeys.emplace();
    for (std::int64_t layer = 0; layer < layers; ++layer) {
        const std::string index = std::to_string(layer);
        keys.cacheKeys.push_back("new_k_cache" + index);
        keys.vCacheKeys->push_back("new_v_cache" + index);
        keys.positionKeys.push_back("new_position" + index);
    }
    if (kind == ModelKind::flowLM) {
        keys.transformerOut = "transformer_out";
        keys.eosLogit = "is_eos";
    }
    return keys;
}

} // namespace kestrune
