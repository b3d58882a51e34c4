/*
 * Loads a voice style from a JSON file and flattens its two nested arrays into plain float lists,
 * kept beside their dimensions. The file is read as text, decoded, checked against the two fixed
 * shapes and only then flattened, so a style of another shape is never returned. Each stage
 * reports its own failure as a Supertonic3Error.
 */
#include "Supertonic3VoiceStyle.h"

#include "Supertonic3Constants.h"
#include "Supertonic3Error.h"
#include "Supertonic3VoiceStyleData.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>

namespace kestrune {

namespace {

using StyleComponent = Supertonic3VoiceStyleData::Component;

const std::vector<int> expectedTtlDims{1, Supertonic3Constants::ttlStyleTokens,
                                       Supertonic3Constants::ttlStyleDim};
const std::vector<int> expectedDpDims{1, Supertonic3Constants::dpStyleTokens,
                                      Supertonic3Constants::dpStyleDim};

std::string voiceStyleText(const std::filesystem::path& file) {
    // Checked first because some platforms open a folder as a stream without an error.
    if (std::filesystem::is_directory(file)) {
        throw std::runtime_error("it is a folder, not a file");
    }
    std::ifstream stream(file, std::ios::binary);
    if (!stream) {
        throw std::runtime_error("cannot open the file (" + std::string(std::strerror(errno)) +
                                 ")");
    }
    std::ostringstream buffer;
    buffer << stream.rdbuf();
    if (stream.bad()) {
        throw std::runtime_error("cannot read the file");
    }
    return std::move(buffer).str();
}

// Expects dimensions that load() has already compared; a negative one would become a huge size
// here. The two accepted shapes give 1 x 50 x 256 = 12800 and 1 x 8 x 16 = 128.
std::size_t dimsProduct(const std::vector<int>& dims) {
    std::size_t count = 1;
    for (const int dim : dims) {
        count *= static_cast<std::size_t>(dim);
    }
    return count;
}

// Walks the outer index slowest and the innermost fastest. With rows of 256, element [0][2][5]
// lands at 2 x 256 + 5 = 517.
std::vector<float> flattenedStyle(const StyleComponent& component) {
    std::vector<float> values;
    values.reserve(dimsProduct(component.dims));
    for (const auto& middle : component.data) {
        for (const auto& inner : middle) {
            values.insert(values.end(), inner.begin(), inner.end());
        }
    }
    return values;
}

} // namespace

Supertonic3VoiceStyle Supertonic3VoiceStyle::load(const std::filesystem::path& file) {
    std::string text;
    try {
        text = voiceStyleText(file);
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(file.string(), error.what());
    }
    Supertonic3VoiceStyleData data;
    try {
        data = Supertonic3VoiceStyleData::decode(text);
    } catch (const std::exception& error) {
        throw Supertonic3Error::voiceStyleLoadFailed(file.string(),
                                                     std::string("decode: ") + error.what());
    }
    // Compares the number of dimensions and each size. Standing outside the try blocks, a mismatch
    // keeps its own case and is not wrapped as a load failure.
    if (data.styleTtl.dims != expectedTtlDims) {
        throw Supertonic3Error::voiceStyleShapeMismatch("style_ttl", expectedTtlDims,
                                                        data.styleTtl.dims);
    }
    if (data.styleDp.dims != expectedDpDims) {
        throw Supertonic3Error::voiceStyleShapeMismatch("style_dp", expectedDpDims,
                                                        data.styleDp.dims);
    }
    // The style is named after the file without folder or extension: "voice_styles/M1.json" gives
    // "M1".
    return {file.stem().string(), flattenedStyle(data.styleTtl), data.styleTtl.dims,
            flattenedStyle(data.styleDp), data.styleDp.dims};
}

} // namespace kestrune
