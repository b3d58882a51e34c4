#pragma once

#include <string_view>

namespace kestrune::TtsConstants {

// The voice to offer first; Kokoro's default English voice.
inline constexpr std::string_view recommendedVoice = "af_heart";

} // namespace kestrune::TtsConstants
