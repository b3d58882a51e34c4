#pragma once

#include "Kestrune/TTS/SSML/SSMLProcessingResult.h"

#include <string_view>

namespace kestrune::SSMLProcessor {

// `text` with every phoneme tag replaced by its content, every sub tag by
// its alias and every say-as tag by the interpreter's words, plus the
// pronunciation each phoneme tag forces and where its word stands. Markup
// that is not a recognised tag stays as written. Never fails; safe on any
// thread.
SSMLProcessingResult process(std::string_view text);

} // namespace kestrune::SSMLProcessor
