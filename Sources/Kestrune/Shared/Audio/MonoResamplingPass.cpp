/*
 * Resamples a mono signal block by block, gathering the output in result_. Call push for each
 * piece in signal order, then finish once, which drains the filter and moves result_ out. block_
 * is scratch space that every converter call overwrites.
 */
#include "MonoResamplingPass.h"

#include "AudioConverterError.h"

#include <algorithm>
#include <cmath>

namespace kestrune {
namespace {

// Input frames handed to the resampler at a time, and the least output room
// of one call.
constexpr std::size_t blockFrames = 16384;

} // namespace

MonoResamplingPass::MonoResamplingPass(double fromRate, double toRate,
                                       std::size_t expectedInputFrames)
    : converter_(AudioSampleRateConverter::make(fromRate, toRate,
                                                AudioSampleRateConverter::Quality::best)) {
    if (!converter_) {
        throw AudioConverterError(AudioConverterError::Case::failedToCreateConverter);
    }
    block_.resize(std::max<std::size_t>(
        std::size_t(converter_->outputCapacity(std::ptrdiff_t(blockFrames))), blockFrames));
    // Room for the expected output plus one block: 48000 frames from 48000 to 24000 Hz reserve
    // 24000 + 16384 = 40384. A low estimate only costs a reallocation.
    result_.reserve(std::size_t(std::ceil(toRate / fromRate * double(expectedInputFrames))) +
                    blockFrames);
}

void MonoResamplingPass::push(std::span<const float> input) {
    try {
        for (std::size_t start = 0; start < input.size(); start += blockFrames) {
            // An input of 40000 frames goes in as 16384, 16384 and 7232.
            const std::span<const float> piece =
                input.subspan(start, std::min(blockFrames, input.size() - start));
            const std::ptrdiff_t produced = converter_->convert(piece, block_);
            result_.insert(result_.end(), block_.begin(), block_.begin() + produced);
        }
    } catch (const std::exception& error) {
        throw AudioConverterError::conversionFailed(error.what());
    }
    inputFrames_ += input.size();
}

std::vector<float> MonoResamplingPass::finish() {
    try {
        // One flush may not empty the filter, so it repeats until no frames come out.
        while (const std::ptrdiff_t produced = converter_->flush(block_)) {
            result_.insert(result_.end(), block_.begin(), block_.begin() + produced);
        }
    } catch (const std::exception& error) {
        throw AudioConverterError::conversionFailed(error.what());
    }
    return std::move(result_);
}

} // namespace kestrune
