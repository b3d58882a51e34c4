#pragma once

#include "TdtDecoderV3.h"

namespace kestrune {

// Greedy decoding of the version-2 Parakeet TDT models: the version-3
// routine with the version-2 blank id.
class TdtDecoderV2 : public TdtDecoderV3 {
public:
    static constexpr int blankId = 1024;

    // A copy of `config` whose blank id is 1024.
    explicit TdtDecoderV2(ASRConfig config);
};

} // namespace kestrune
