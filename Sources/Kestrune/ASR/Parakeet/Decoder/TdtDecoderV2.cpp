/*
 * Reuses the version-3 decoder by correcting the blank id in the configuration before the base
 * class is built.
 */
#include "TdtDecoderV2.h"

#include <utility>

namespace kestrune {
namespace {

ASRConfig withVersion2Blank(ASRConfig config) {
    if (config.tdtConfig.blankId == TdtDecoderV2::blankId) {
        return config;
    }
    // Only the blank id changes; every other setting is passed on by position, so the order must
    // match the ASRConfig constructor.
    TdtConfig tdt = config.tdtConfig;
    tdt.blankId = TdtDecoderV2::blankId;
    return ASRConfig(config.sampleRate, std::move(tdt), config.encoderHiddenSize,
                     config.parallelChunkConcurrency, config.streamingEnabled,
                     config.streamingThreshold, config.melChunkContext,
                     config.dualDecodeArbitration);
}

} // namespace

TdtDecoderV2::TdtDecoderV2(ASRConfig config) : TdtDecoderV3(withVersion2Blank(std::move(config))) {}

} // namespace kestrune
