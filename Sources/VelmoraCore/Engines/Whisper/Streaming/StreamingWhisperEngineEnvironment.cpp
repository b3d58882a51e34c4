#include "StreamingWhisperEngineEnvironment.h"

#include "DefaultStreamingTranscriber.h"
#include "WhisperModelManager.h"

namespace velmora {

StreamingWhisperEngineEnvironment StreamingWhisperEngineEnvironment::application() {
    return {&ContinuousClock::shared(),
            DefaultStreamingTranscriber::make(WhisperModelManager::shared())};
}

} // namespace velmora
