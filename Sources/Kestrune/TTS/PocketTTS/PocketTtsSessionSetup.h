#pragma once

#include "PocketTtsLanguage.h"
#include "PocketTtsSession.h"
#include "PocketTtsVoiceData.h"

#include <cstdint>
#include <memory>
#include <optional>

// Sessions made from the model store bound by withModelStore(): the
// once-per-session work (voice conditioning, the Mimi decoder's initial
// state, the BOS embedding, the seed) done before a session starts. Every
// failure comes before the session exists: PocketTTSError (processingFailed)
// without a bound store, then the store's modelNotFound for the first item
// it lacks; other errors pass through unchanged. The store is only read.
namespace kestrune::PocketTtsSynthesizer {

// A started session for the store's placement: the separate models with a
// voice cache built here (50 tokens per chunk), or, for "ane-state", the
// session of makeStateSession() with 50 tokens per chunk. A fresh random
// seed when none is given.
std::shared_ptr<PocketTtsSession> makeSession(const PocketTtsVoiceData& voiceData,
                                              float temperature, std::optional<std::uint64_t> seed,
                                              PocketTtsLanguage language);

// A started session on the stateful model; it prepares the voice itself on
// its first chunk.
std::shared_ptr<PocketTtsSession> makeStateSession(const PocketTtsVoiceData& voiceData,
                                                   float temperature,
                                                   std::optional<std::uint64_t> seed,
                                                   PocketTtsLanguage language,
                                                   std::int64_t maxTokensPerChunk);

} // namespace kestrune::PocketTtsSynthesizer
