#pragma once

namespace velmora {

// The kind of engine that produced a transcript, as translation planning
// sees it.
enum class TranslationBackendKind {
    // The local Whisper engine, which can translate into English itself.
    localWhisper,
    // Any other engine.
    cloudTranscription,
};

} // namespace velmora
