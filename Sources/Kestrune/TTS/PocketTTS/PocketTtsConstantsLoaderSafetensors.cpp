// The loader's safetensors reader and the layout of a shipped voice file.
#include "Kestrune/ML/ShapeText.h"
#include "Kestrune/Shared/Audio/MappedFile.h"
#include "Kestrune/Shared/Text/IntegerText.h"
#include "LittleEndianBytes.h"
#include "PocketTtsConstantsLoader.h"

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>
#include <optional>
#include <set>
#include <string_view>

namespace kestrune {

namespace {

using LoadError = PocketTtsConstantsLoader::LoadError;

constexpr std::int64_t maxInt = std::numeric_limits<std::int64_t>::max();
// A safetensors file starts with the length of its JSON header as an unsigned 64-bit number; the
// header and then the tensor data follow.
constexpr std::size_t headerLengthSize = 8;

// "transformer.layers.3.self_attn/cache" splits into this prefix, the index 3 and a suffix. The
// suffixes include their leading dot because the index ends right before it.
constexpr std::string_view layerPrefix = "transformer.layers.";
constexpr std::string_view cacheSuffix = ".self_attn/cache";
constexpr std::string_view offsetSuffix = ".self_attn/offset";

const std::vector<std::int64_t> offsetShape{1};

// The integer part of a JSON number; nothing for anything else, and for a
// number whose integer part does not fit a signed 64-bit integer.
std::optional<std::int64_t> integerPart(const nlohmann::json& value) {
    // Unsigned values must be tested first: the library's is_number_integer() is also true for
    // them, and reading one above the signed maximum as int64_t would change its value.
    if (value.is_number_unsigned()) {
        const auto number = value.get<std::uint64_t>();
        if (number > static_cast<std::uint64_t>(maxInt)) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    if (value.is_number_integer()) {
        return value.get<std::int64_t>();
    }
    if (value.is_number_float()) {
        // Truncation goes toward zero, so 3.9 becomes 3 and -3.9 becomes -3.
        const double number = std::trunc(value.get<double>());
        // 2^63 is the first double beyond the signed 64-bit range.
        constexpr double limit = 9223372036854775808.0;
        // The range has to be checked before the cast, since converting an out-of-range double to
        // an integer is undefined. The bounds are uneven because -2^63 fits the signed type and
        // 2^63 does not.
        if (!std::isfinite(number) || number < -limit || number >= limit) {
            return std::nullopt;
        }
        return static_cast<std::int64_t>(number);
    }
    return std::nullopt;
}

// One unusable element discards the whole list. An empty array is not a failure: it gives an empty
// list, distinct from nothing.
std::optional<std::vector<std::int64_t>> integerArray(const nlohmann::json& array) {
    std::vector<std::int64_t> values;
    for (const nlohmann::json& element : array) {
        const std::optional<std::int64_t> value = integerPart(element);
        if (!value) {
            return std::nullopt;
        }
        values.push_back(*value);
    }
    return values;
}

nlohmann::json parseHeader(std::span<const std::uint8_t> header, const std::string& label) {
    nlohmann::json object;
    // The library's exception is turned into a LoadError so that callers see a bad header as a
    // malformed file.
    try {
        object = nlohmann::json::parse(header.begin(), header.end());
    } catch (const nlohmann::json::exception& error) {
        throw LoadError::malformed(label +
                                   ".safetensors: header JSON parse failed: " + error.what());
    }
    // Text such as "[1]" is valid JSON but has no named entries to look up, so it is refused here.
    if (!object.is_object()) {
        throw LoadError::malformed(label + ".safetensors: header is not a JSON object");
    }
    return object;
}

// Where the entry `name` lies in a file of `fileSize` bytes whose tensor
// data starts at `dataStart`.
SafetensorsTensor tensorEntry(const std::string& name, const nlohmann::json& entry,
                              std::int64_t dataStart, std::int64_t fileSize,
                              const std::string& label) {
    const auto dtype = entry.find("dtype");
    const auto shape = entry.find("shape");
    const auto offsets = entry.find("data_offsets");
    // Each find result is compared with end() before it is dereferenced. The size check is also
    // what allows the two offsets to be indexed below.
    if (dtype == entry.end() || !dtype->is_string() || shape == entry.end() || !shape->is_array() ||
        offsets == entry.end() || !offsets->is_array() || offsets->size() != 2) {
        throw LoadError::malformed(label + ".safetensors: malformed entry '" + name + "'");
    }
    std::optional<std::vector<std::int64_t>> dimensions = integerArray(*shape);
    if (!dimensions) {
        throw LoadError::malformed(label + ".safetensors: bad shape for '" + name + "'");
    }
    const std::optional<std::vector<std::int64_t>> span = integerArray(*offsets);
    if (!span) {
        throw LoadError::malformed(label + ".safetensors: bad offsets for '" + name + "'");
    }
    // Both offsets count from the start of the tensor data, not from the start of the file.
    const std::int64_t begin = (*span)[0];
    const std::int64_t end = (*span)[1];
    if (end < begin) {
        throw LoadError::invalidSize(label + ".safetensors: negative span for '" + name + "'",
                                     begin, end);
    }
    // Offsets of -4 and 0 pass the previous test but would reach back into the header. After this
    // check both offsets are non-negative, so neither the subtraction nor the sum below can go
    // under zero.
    if (begin < 0) {
        throw LoadError::invalidSize(
            label + ".safetensors: tensor '" + name + "' starts before the data", 0, begin);
    }
    // The tensor ends at dataStart + end; a sum beyond 64 bits is reported
    // as the largest position.
    const std::int64_t endPosition = end > maxInt - dataStart ? maxInt : dataStart + end;
    if (endPosition > fileSize) {
        throw LoadError::invalidSize(label + ".safetensors: tensor '" + name + "' overflows file",
                                     fileSize, endPosition);
    }
    // The stored offset is relative to the whole file: with data starting at 108, offsets 16 and
    // 48 give byte offset 124 and byte count 32.
    return {dtype->get<std::string>(), std::move(*dimensions), dataStart + begin, end - begin};
}

std::string bracketedList(const std::set<std::int64_t>& values) {
    return ShapeText::bracketed(std::vector<std::int64_t>(values.begin(), values.end()));
}

// A set gives both the comparison of cache and offset layers and the ascending order that the gap
// check relies on.
std::set<std::int64_t> keys(const std::map<std::int64_t, SafetensorsTensor>& tensors) {
    std::set<std::int64_t> result;
    for (const auto& [index, tensor] : tensors) {
        result.insert(index);
    }
    return result;
}

// subspan does not check its bounds, so `file` must be the same bytes the tensor was parsed from;
// tensorEntry has checked the range against that size.
std::span<const std::uint8_t> tensorBytes(std::span<const std::uint8_t> file,
                                          const SafetensorsTensor& tensor) {
    return file.subspan(static_cast<std::size_t>(tensor.byteOffset),
                        static_cast<std::size_t>(tensor.byteCount));
}

} // namespace

SafetensorsTensors PocketTtsConstantsLoader::parseSafetensors(std::span<const std::uint8_t> data,
                                                              const std::string& fileLabel) {
    const auto fileSize = static_cast<std::int64_t>(data.size());
    if (data.size() < headerLengthSize) {
        throw LoadError::invalidSize(fileLabel + ".safetensors: too small", 8, fileSize);
    }
    const std::uint64_t headerLength = LittleEndianBytes::uint64(data);
    // Lengths above the signed maximum are refused first, so the signed conversions that follow
    // keep their value.
    if (headerLength > static_cast<std::uint64_t>(maxInt)) {
        throw LoadError::invalidSize(fileLabel + ".safetensors: header length " +
                                         std::to_string(headerLength) + " exceeds Int.max",
                                     maxInt, fileSize);
    }
    // The subtraction cannot wrap because at least 8 bytes are known to be present. Passing this
    // test also means that dataStart is at most the file size; a header of 100 bytes puts it at
    // 108.
    if (data.size() - headerLengthSize < headerLength) {
        throw LoadError::invalidSize(fileLabel + ".safetensors: header overflow", fileSize,
                                     static_cast<std::int64_t>(headerLength));
    }
    const nlohmann::json header = parseHeader(
        data.subspan(headerLengthSize, static_cast<std::size_t>(headerLength)), fileLabel);
    const auto dataStart = static_cast<std::int64_t>(headerLengthSize + headerLength);

    SafetensorsTensors tensors;
    for (const auto& [name, entry] : header.items()) {
        // "__metadata__" is the format's own entry for free-form text and describes no tensor.
        // Other entries that are not objects are skipped rather than treated as errors.
        if (name == "__metadata__" || !entry.is_object()) {
            continue;
        }
        tensors.emplace(name, tensorEntry(name, entry, dataStart, fileSize, fileLabel));
    }
    return tensors;
}

PocketTtsVoiceCacheSnapshot
PocketTtsConstantsLoader::loadVoiceSnapshot(const std::filesystem::path& file,
                                            const std::string& voiceName) {
    // Every span below looks into this mapping, so it stays open until the last layer has been
    // copied.
    const MappedFile mapped(file);
    const std::span<const std::uint8_t> bytes = LittleEndianBytes::unsignedBytes(mapped.bytes());
    const std::string label = voiceName + ".safetensors: ";

    std::map<std::int64_t, SafetensorsTensor> caches;
    std::map<std::int64_t, SafetensorsTensor> offsets;
    // Sorts the tensors into two maps by layer index. Names that do not match the expected
    // pattern, or whose index is not a number, are passed over, so unrelated tensors do not make a
    // voice fail.
    for (const auto& [name, tensor] : parseSafetensors(bytes, voiceName)) {
        if (!name.starts_with(layerPrefix)) {
            continue;
        }
        const std::string_view rest = std::string_view(name).substr(layerPrefix.size());
        const std::size_t dot = rest.find('.');
        if (dot == std::string_view::npos) {
            continue;
        }
        const std::optional<std::int64_t> index = IntegerText::signedDecimal(rest.substr(0, dot));
        if (!index) {
            continue;
        }
        const std::string_view suffix = rest.substr(dot);
        if (suffix == cacheSuffix) {
            caches.emplace(*index, tensor);
        } else if (suffix == offsetSuffix) {
            offsets.emplace(*index, tensor);
        }
    }

    // This must come before the shape check, which reads the first element of `caches`.
    if (caches.empty()) {
        throw LoadError::invalidSize(label + "no transformer.layers.*.self_attn/cache entries", 1,
                                     0);
    }
    const std::set<std::int64_t> cacheIndices = keys(caches);
    const std::set<std::int64_t> offsetIndices = keys(offsets);
    // Equal index sets guarantee that every cache has its offset, so offsets.at() below finds each
    // layer.
    if (cacheIndices != offsetIndices) {
        throw LoadError::malformed(
            label + "cache/offset layer indices differ (caches: " + bracketedList(cacheIndices) +
            ", offsets: " + bracketedList(offsetIndices) + ")");
    }
    // The set is walked in ascending order, so the indices must be exactly 0, 1, 2 and so on. With
    // 0, 1 and 3 the walk stops at position 2 and reports expected 2, actual 3. A negative index
    // fails at position 0.
    std::int64_t position = 0;
    for (const std::int64_t index : cacheIndices) {
        if (index != position) {
            throw LoadError::invalidSize(label + "layer indices not contiguous (gap at " +
                                             std::to_string(position) + ")",
                                         position, index);
        }
        ++position;
    }

    // The lowest layer's shape is the reference for all others. The length is tested first so that
    // the indexed reads are valid, and only the third dimension may vary: [2, 1, 125, 16, 64]
    // gives a cacheSeqLen of 125.
    const std::vector<std::int64_t>& firstShape = caches.begin()->second.shape;
    if (firstShape.size() != 5 || firstShape[0] != 2 || firstShape[1] != 1 || firstShape[3] != 16 ||
        firstShape[4] != 64) {
        throw LoadError::malformed(label + "unexpected cache shape " +
                                   ShapeText::bracketed(firstShape));
    }

    PocketTtsVoiceCacheSnapshot snapshot;
    snapshot.cacheSeqLen = firstShape[2];
    // The map is ordered and its indices have no gaps, so appending puts layer n at layers[n].
    for (const auto& [layer, cache] : caches) {
        const std::string layerText = std::to_string(layer);
        if (cache.shape != firstShape) {
            throw LoadError::malformed(label + "cache shape mismatch at layer " + layerText + " (" +
                                       ShapeText::bracketed(cache.shape) + " vs " +
                                       ShapeText::bracketed(firstShape) + ")");
        }
        // The bytes are later copied as 32-bit floats without conversion, so any other type would
        // produce meaningless values.
        if (cache.dtype != "F32") {
            throw LoadError::malformed(label + "layer " + layerText + " cache dtype " +
                                       cache.dtype + " (want F32)");
        }
        const SafetensorsTensor& offset = offsets.at(layer);
        if (offset.dtype != "I64" || offset.shape != offsetShape) {
            throw LoadError::malformed(
                label + "layer " + layerText + " offset " + "shape/dtype unexpected (" +
                ShapeText::bracketed(offset.shape) + ", " + offset.dtype + ")");
        }
        // The byte count comes from data_offsets, not from the shape, so a shape of [1] does not
        // by itself ensure the 8 bytes that int64() requires.
        if (offset.byteCount < static_cast<std::int64_t>(sizeof(std::int64_t))) {
            throw LoadError::invalidSize(label + "layer " + layerText +
                                             " offset holds fewer than 8 bytes",
                                         8, offset.byteCount);
        }
        // Both values are copied out, so the snapshot stays valid after the file is unmapped.
        snapshot.layers.push_back({LittleEndianBytes::floats(tensorBytes(bytes, cache)),
                                   LittleEndianBytes::int64(tensorBytes(bytes, offset))});
    }
    return snapshot;
}

} // namespace kestrune
