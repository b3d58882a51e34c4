/*
 * Turns the JSON text of a model's description into typed features and refuses it at the first
 * thing that does not fit. fromJson parses the text, then reads functions, inputs, outputs, states
 * and metadata in that order, because the presence of functions decides whether the top-level
 * lists may be missing. The lists of features pass through readFeatures and readFeature, which
 * carry a growing piece of text along so that a message can say where the problem lies. The
 * lookups and selectingFunction then work on the finished value alone.
 */
#include "MLModelDescription.h"

#include <algorithm>
#include <nlohmann/json.hpp>
#include <set>
#include <stdexcept>

namespace kestrune::ml {
namespace {

using nlohmann::json;

// Messages are fragments such as "it is not JSON", which lets a caller put a subject in front, as
// readFunctions does.
[[noreturn]] void fail(const std::string& problem) {
    throw std::invalid_argument(problem);
}

std::vector<MLSizeRange> readShapeRange(const json& range, const std::string& what) {
    if (!range.is_array()) {
        fail(what + " has a shapeRange that is not a list");
    }
    std::vector<MLSizeRange> extents;
    for (const json& pair : range) {
        // The type checks come first because get would throw the JSON library's own error for a
        // text or a list. Equal bounds pass, so [2, 2] is a fixed extent, while [3, 2] and [-1, 2]
        // are refused.
        const bool valid = pair.is_array() && pair.size() == 2 && pair[0].is_number_integer() &&
                           pair[1].is_number_integer() && pair[0].get<std::int64_t>() >= 0 &&
                           pair[0].get<std::int64_t>() <= pair[1].get<std::int64_t>();
        if (!valid) {
            fail(what + " has a shapeRange that is not a list of [lower, upper] extents");
        }
        extents.push_back({pair[0].get<std::int64_t>(), pair[1].get<std::int64_t>()});
    }
    return extents;
}

std::vector<std::int64_t> readShape(const json& shape, const std::string& what) {
    if (!shape.is_array()) {
        fail(what + " has a shape that is not a list of extents");
    }
    std::vector<std::int64_t> extents;
    for (const json& extent : shape) {
        // Zero is a valid extent; 2.0 is refused because the parser stores it as a floating-point
        // number.
        if (!extent.is_number_integer() || extent.get<std::int64_t>() < 0) {
            fail(what + " has a shape that is not a list of extents");
        }
        extents.push_back(extent.get<std::int64_t>());
    }
    return extents;
}

std::vector<std::vector<std::int64_t>> readEnumeratedShapes(const json& list,
                                                            const std::string& what) {
    if (!list.is_array()) {
        fail(what + " has enumeratedShapes that are not a list");
    }
    std::vector<std::vector<std::int64_t>> shapes;
    for (const json& shape : list) {
        shapes.push_back(readShape(shape, what + " (enumeratedShapes)"));
    }
    return shapes;
}

// Messages name the entry by its position, such as "inputs entry 0", until the name is known, and
// by both from then on.
MLFeatureDescription readFeature(const json& entry, const std::string& where) {
    if (!entry.is_object()) {
        fail(where + " is not an object");
    }
    const auto name = entry.find("name");
    if (name == entry.end() || !name->is_string() || name->get_ref<const std::string&>().empty()) {
        fail(where + " has no name");
    }
    MLFeatureDescription feature;
    feature.name = name->get<std::string>();
    const std::string what = where + " (\"" + feature.name + "\")";

    const auto dataType = entry.find("dataType");
    if (dataType == entry.end() || !dataType->is_string()) {
        fail(what + " has no dataType");
    }
    const std::optional<MLMultiArrayDataType> type =
        multiArrayDataTypeFromRawValue(dataType->get_ref<const std::string&>());
    // "float64" is a known name but has no tensor element type, so it is refused here as well.
    // Prediction code relies on this when it dereferences tensorElementType() for an array that
    // matches its description.
    if (!type || !tensorElementType(*type)) {
        fail(what + " has the unknown dataType \"" + dataType->get<std::string>() + "\"");
    }
    feature.dataType = *type;

    const auto shape = entry.find("shape");
    if (shape == entry.end() || !shape->is_array()) {
        fail(what + " has no shape");
    }
    feature.shape = readShape(*shape, what);
    if (const auto enumerated = entry.find("enumeratedShapes"); enumerated != entry.end()) {
        feature.enumeratedShapes = readEnumeratedShapes(*enumerated, what);
    }
    if (const auto range = entry.find("shapeRange"); range != entry.end()) {
        feature.shapeRange = readShapeRange(*range, what);
        // accepts() judges by the feature's own fields, so the shape, the enumerated shapes and
        // the range must all be stored before this call.
        if (!feature.accepts(feature.shape)) {
            fail(what + " has a shape outside its shapeRange");
        }
    }
    return feature;
}

// `optional` excuses only a missing key: a value that is present but not a list fails either way.
std::vector<MLFeatureDescription> readFeatures(const json& description, const char* key,
                                               bool optional = false) {
    const auto list = description.find(key);
    if (optional && list == description.end()) {
        return {};
    }
    if (list == description.end() || !list->is_array()) {
        fail(std::string("\"") + key + "\" is not a list");
    }
    std::vector<MLFeatureDescription> features;
    std::set<std::string, std::less<>> names;
    for (std::size_t i = 0; i < list->size(); ++i) {
        MLFeatureDescription feature =
            readFeature((*list)[i], std::string(key) + " entry " + std::to_string(i));
        // Names must be unique within a list because find() returns the first match and
        // predictions key their tensors by name. The check runs before the feature is moved away.
        if (!names.insert(feature.name).second) {
            fail(std::string(key) + " lists \"" + feature.name + "\" twice");
        }
        features.push_back(std::move(feature));
    }
    return features;
}

std::map<std::string, MLModelDescription::Function, std::less<>>
readFunctions(const json& description) {
    std::map<std::string, MLModelDescription::Function, std::less<>> functions;
    const auto list = description.find("functions");
    // A missing "functions" and an empty object both give an empty map, and fromJson then insists
    // on the top-level lists.
    if (list == description.end()) {
        return functions;
    }
    if (!list->is_object()) {
        fail("\"functions\" is not an object");
    }
    for (const auto& [name, entry] : list->items()) {
        if (!entry.is_object()) {
            fail("the function \"" + name + "\" is not an object");
        }
        // Both lists are required in a function. If "prefill" lacks its inputs, the inner message
        // is wrapped to read: the function "prefill": "inputs" is not a list.
        try {
            functions.emplace(name, MLModelDescription::Function{readFeatures(entry, "inputs"),
                                                                 readFeatures(entry, "outputs")});
        } catch (const std::invalid_argument& problem) {
            fail("the function \"" + name + "\": " + problem.what());
        }
    }
    return functions;
}

std::vector<MLFeatureDescription> readStates(const json& description) {
    std::vector<MLFeatureDescription> states = readFeatures(description, "states", true);
    for (const MLFeatureDescription& state : states) {
        // A state is held in memory of one size, and bindState compares it with `shape` alone, so
        // neither kind of flexible shape is allowed.
        if (!state.shapeRange.empty() || !state.enumeratedShapes.empty()) {
            fail("the state \"" + state.name + "\" has no fixed shape");
        }
    }
    return states;
}

const MLFeatureDescription* find(const std::vector<MLFeatureDescription>& features,
                                 std::string_view name) {
    const auto found =
        std::find_if(features.begin(), features.end(),
                     [name](const MLFeatureDescription& feature) { return feature.name == name; });
    // The pointer leads into the description's own vector, so it is valid only while that
    // description lives and the vector is not changed.
    return found != features.end() ? &*found : nullptr;
}

} // namespace

const MLFeatureDescription* MLModelDescription::input(std::string_view name) const {
    return find(inputs, name);
}

const MLFeatureDescription* MLModelDescription::output(std::string_view name) const {
    return find(outputs, name);
}

const MLFeatureDescription* MLModelDescription::state(std::string_view name) const {
    return find(states, name);
}

MLModelDescription MLModelDescription::selectingFunction(std::string_view name) const {
    const auto function = functions.find(name);
    if (function == functions.end()) {
        fail("it has no function \"" + std::string(name) + "\"");
    }
    // The copy keeps the whole functions map too, so another function can still be selected from
    // the result.
    MLModelDescription selected = *this;
    selected.inputs = function->second.inputs;
    selected.outputs = function->second.outputs;
    return selected;
}

MLModelDescription MLModelDescription::fromJson(std::string_view text) {
    // With exceptions turned off, broken text yields a discarded value, which lets the failure
    // leave as std::invalid_argument like the others.
    const json description = json::parse(text, nullptr, false);
    if (description.is_discarded()) {
        fail("it is not JSON");
    }
    if (!description.is_object()) {
        fail("it is not a JSON object");
    }
    MLModelDescription result;
    result.functions = readFunctions(description);
    // One function is enough to make the top-level inputs and outputs optional; those left out
    // become empty lists.
    const bool multifunction = !result.functions.empty();
    result.inputs = readFeatures(description, "inputs", multifunction);
    result.outputs = readFeatures(description, "outputs", multifunction);
    result.states = readStates(description);
    if (const auto metadata = description.find("metadata"); metadata != description.end()) {
        if (!metadata->is_object()) {
            fail("\"metadata\" is not an object");
        }
        for (const auto& [key, value] : metadata->items()) {
            // Values are not converted: a number such as 3 is refused, "3" is kept.
            if (!value.is_string()) {
                fail("the metadata \"" + key + "\" is not a text");
            }
            result.metadata.emplace(key, value.get<std::string>());
        }
    }
    return result;
}

} // namespace kestrune::ml
