#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// The content of one voice-style file:
//   {"style_ttl": {"data": [[[...]]], "dims": [1, 50, 256], "type": "float32"},
//    "style_dp":  {"data": [[[...]]], "dims": [1, 8, 16],   "type": "float32"}}
struct Supertonic3VoiceStyleData {
    struct Component {
        // Three levels of nested arrays of numbers.
        std::vector<std::vector<std::vector<float>>> data;
        std::vector<int> dims;
        // Read and written, never interpreted.
        std::string type;

        friend bool operator==(const Component&, const Component&) = default;
    };

    Component styleTtl;
    Component styleDp;

    friend bool operator==(const Supertonic3VoiceStyleData&,
                           const Supertonic3VoiceStyleData&) = default;

    // Every key above is required, with the type shown (a number beyond the
    // 32-bit float range and a dim that is no whole number are wrong types
    // too); other keys are ignored. Throws std::runtime_error naming the
    // fault.
    static Supertonic3VoiceStyleData decode(std::string_view json);
    // The same keys.
    std::string encoded() const;
};

} // namespace kestrune
