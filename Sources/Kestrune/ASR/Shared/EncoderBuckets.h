#pragma once

#include <array>
#include <cstdint>

namespace kestrune {

// The fixed input lengths, in frames, of the batch encoders that take
// zero-padded audio with its true length beside it.
struct EncoderBuckets {
    EncoderBuckets() = delete;

    static constexpr std::array<std::int64_t, 5> lengths{128, 256, 512, 1024, 1800};

    // The first length that holds `frames`; the last one when none does.
    static std::int64_t pick(std::int64_t frames);
};

} // namespace kestrune
