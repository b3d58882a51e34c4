// What the transcription providers answer: the first byte picks the reply
// (OpenAI and Groq, OpenAI-compatible with segments, Deepgram, AssemblyAI's
// upload, job and poll, the hosted service's job and status), the rest is
// its body.
#include "VelmoraCore/Engines/Cloud/DeepgramResponse.h"
#include "VelmoraCore/Engines/Cloud/OpenAICompatibleTranscriptionResponse.h"
#include "VelmoraCore/Engines/Cloud/OpenAITranscriptionResponse.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAITranscriptResponse.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAITranscriptStatusResponse.h"
#include "VelmoraCore/Engines/Hosted/AssemblyAIUploadResponse.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudCreateJobResponse.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudJobStatusResponse.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>

using namespace velmora;

namespace {

// The order of the entries is part of the input format: the first byte modulo the table's size
// picks one, so 0x02 and 0x0A both reach DeepgramResponse. Moving an entry, or changing how many
// there are, sends saved inputs to other readers. What the readers return is dropped; the inputs
// only look for crashes and unexpected exceptions.
const std::array<std::function<void(const QByteArray&)>, 8> readers{
    [](const QByteArray& body) { OpenAITranscriptionResponse::fromJson(body); },
    [](const QByteArray& body) { OpenAICompatibleTranscriptionResponse::fromJson(body); },
    [](const QByteArray& body) { DeepgramResponse::fromJson(body).firstTranscript(); },
    [](const QByteArray& body) { AssemblyAIUploadResponse::fromJson(body); },
    [](const QByteArray& body) { AssemblyAITranscriptResponse::fromJson(body); },
    [](const QByteArray& body) { AssemblyAITranscriptStatusResponse::fromJson(body); },
    [](const QByteArray& body) { DantrelCloudCreateJobResponse::fromJson(body); },
    [](const QByteArray& body) { DantrelCloudJobStatusResponse::fromJson(body); },
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Without a selector byte, data[0] would lie outside the input and size - 1 would wrap round.
    if (size == 0) {
        return 0;
    }
    // An input of one byte gives an empty body, which the chosen reader still has to cope with.
    const QByteArray body(reinterpret_cast<const char*>(data + 1),
                          static_cast<qsizetype>(size - 1));
    try {
        // JsonReadError is the accepted way to refuse a body; an exception of another type leaves
        // this function and ends the run.
        readers[data[0] % readers.size()](body);
    } catch (const JsonReadError&) {
    }
    return 0;
}
