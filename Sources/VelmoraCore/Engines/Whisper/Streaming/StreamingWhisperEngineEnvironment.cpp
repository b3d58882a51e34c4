/*
 * Pairs the shared clock with a default transcriber built on the shared model manager, so an
 * engine can be constructed from one value.
 */
#include "StreamingWhisperEngineEnvironment.h"

#include "VelmoraCore/Engines/Whisper/Streaming/DefaultStreamingTranscriber.h"
#include "VelmoraCore/Engines/Whisper/WhisperModelManager.h"

namespace velmora {

StreamingWhisperEngineEnvironment StreamingWhisperEngineEnvironment::application() {
    return {&ContinuousClock::shared(),
            DefaultStreamingTranscriber::make(WhisperModelManager::shared())};
}

} // namespace velmora
