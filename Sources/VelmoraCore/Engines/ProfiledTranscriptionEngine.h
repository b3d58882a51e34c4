#pragma once

#include "VelmoraCore/Engines/Reprocess/TranscriptionReprocessProfile.h"
#include "VelmoraCore/Engines/TranscriptionEngine.h"

namespace velmora {

// An engine that can also decode with the settings of a reprocess profile,
// used when a library item or meeting is transcribed again.
class ProfiledTranscriptionEngine : public TranscriptionEngine {
public:
    using TranscriptionEngine::transcribe;

    // An absent profile decodes as the plain transcribe does.
    virtual QCoro::Task<TranscriptionResult>
    transcribe(std::filesystem::path audioFile, std::optional<QString> language,
               std::optional<TranscriptionReprocessProfile> reprocessProfile,
               std::stop_token stopToken) = 0;

protected:
    ProfiledTranscriptionEngine() = default;
};

} // namespace velmora
