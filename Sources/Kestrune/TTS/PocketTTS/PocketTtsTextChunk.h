#pragma once

#include <string>

namespace kestrune::PocketTtsSynthesizer {

// A piece of input text the flow model is conditioned on at once.
struct TextChunk {
    // Not yet normalised.
    std::string text;
    // True when the chunk continues a sentence an earlier chunk began.
    bool isMidSentence = false;

    friend bool operator==(const TextChunk&, const TextChunk&) = default;
};

} // namespace kestrune::PocketTtsSynthesizer
