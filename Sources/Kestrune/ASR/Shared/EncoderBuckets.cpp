/*
 * Rounds a frame count up to a fixed length: 300 gives 512, 2000 gives 1800.
 */
#include "EncoderBuckets.h"

namespace kestrune {

std::int64_t EncoderBuckets::pick(std::int64_t frames) {
    for (const std::int64_t length : lengths) {
        if (length >= frames) {
            return length;
        }
    }
    return lengths.back();
}

} // namespace kestrune
