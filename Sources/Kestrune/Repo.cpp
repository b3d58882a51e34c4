/*
 * Derives the names of a model repository from its hub id: the id without owner, the hub
 * repository, the folder inside it and the local cache folder. toRawValue is the source of them;
 * name cuts the owner off, and remotePath, subPath and folderName work on what name returns.
 * subPath and folderName first ask a table of exceptions and derive a value only when it has no
 * entry. No state is kept, so the calls may come in any order.
 */
#include "Repo.h"

#include "Kestrune/Shared/RawValueSupport.h"

namespace kestrune {

namespace {

// name() cuts off this many characters without comparing them, so each raw value must begin with
// exactly this text, slash included.
constexpr std::string_view owner = "Brevanta/";

// The cache folders that are not the name with "-coreml" removed.
std::optional<std::string_view> fixedFolderName(Repo repo) {
    // An entry here wins over the derived name. lseendAmi, for example, would otherwise get
    // "ls-eend/optimized/ami" instead of "ls-eend/ami".
    switch (repo) {
    case Repo::parakeetCtc110m:
        // Keeps the "-coreml" that the derivation in folderName would remove.
        return "parakeet-ctc-110m-coreml";
    case Repo::parakeetCtc06b:
        return "parakeet-ctc-0.6b-coreml";
    case Repo::parakeetJa:
        return "parakeet-ja";
    case Repo::parakeetEou160:
        return "parakeet-eou-streaming/160ms";
    case Repo::parakeetEou320:
        return "parakeet-eou-streaming/320ms";
    case Repo::parakeetEou1280:
        return "parakeet-eou-streaming/1280ms";
    case Repo::nemotronStreaming2240:
        return "nemotron-streaming/2240ms";
    case Repo::nemotronStreaming1120:
        return "nemotron-streaming/1120ms";
    case Repo::nemotronStreaming560:
        return "nemotron-streaming/560ms";
    case Repo::nemotronMultilingual:
        // The id ends in "-CoreML", which the case-sensitive search for "-coreml" in folderName
        // would leave in place.
        return "nemotron-multilingual";
    case Repo::kokoro:
        return "kokoro";
    case Repo::kokoroAne:
        // Shares its hub repository with kokoro but not its cache folder, which is "kokoro" there.
        return "kokoro-82m-coreml/ANE";
    case Repo::kokoroAneZh:
        return "kokoro-82m-coreml/ANE-zh";
    case Repo::kokoroAneJa:
        return "kokoro-82m-coreml/ANE-ja";
    case Repo::sortformer:
        return "sortformer";
    case Repo::lseendAmi:
        return "ls-eend/ami";
    case Repo::lseendCallHome:
        return "ls-eend/ch";
    case Repo::lseendDihard2:
        return "ls-eend/dih2";
    case Repo::lseendDihard3:
        return "ls-eend/dih3";
    case Repo::parakeetTdtCtc110m:
        return "parakeet-tdt-ctc-110m";
    case Repo::cohereTranscribeCoreml:
        return "cohere-transcribe/q8";
    case Repo::styletts2:
        return "styletts2";
    case Repo::supertonic3:
        return "supertonic-3";
    default:
        // An enumerator added later also ends up here, so it gets the derived folder unless it is
        // given a case above.
        return std::nullopt;
    }
}

// The sub-paths that are not the part of the name after its first "/".
std::optional<std::string_view> fixedSubPath(Repo repo) {
    // The id ends in the bare duration, such as "2240ms", while the folder on the hub has a longer
    // name, so the derived sub-path would not match it.
    switch (repo) {
    case Repo::nemotronStreaming2240:
        return "nemotron_coreml_2240ms";
    case Repo::nemotronStreaming1120:
        return "nemotron_coreml_1120ms";
    case Repo::nemotronStreaming560:
        return "nemotron_coreml_560ms";
    default:
        return std::nullopt;
    }
}

} // namespace

std::string_view toRawValue(Repo repo) {
    switch (repo) {
    case Repo::vad:
        return "Brevanta/silero-vad-coreml";
    case Repo::parakeetV3:
        return "Brevanta/parakeet-tdt-0.6b-v3-coreml";
    case Repo::parakeetV2:
        return "Brevanta/parakeet-tdt-0.6b-v2-coreml";
    case Repo::parakeetCtc110m:
        return "Brevanta/parakeet-ctc-110m-coreml";
    case Repo::parakeetCtc06b:
        return "Brevanta/parakeet-ctc-0.6b-coreml";
    case Repo::senseVoiceSmall:
        return "Brevanta/sensevoice-small-coreml";
    case Repo::paraformerLargeZh:
        return "Brevanta/paraformer-large-zh-coreml";
    case Repo::parakeetJa:
        return "Brevanta/parakeet-0.6b-ja-coreml";
    case Repo::parakeetEou160:
        return "Brevanta/parakeet-realtime-eou-120m-coreml/160ms";
    case Repo::parakeetEou320:
        return "Brevanta/parakeet-realtime-eou-120m-coreml/320ms";
    case Repo::parakeetEou1280:
        return "Brevanta/parakeet-realtime-eou-120m-coreml/1280ms";
    case Repo::nemotronStreaming2240:
        return "Brevanta/nemotron-speech-streaming-en-0.6b-coreml/2240ms";
    case Repo::nemotronStreaming1120:
        return "Brevanta/nemotron-speech-streaming-en-0.6b-coreml/1120ms";
    case Repo::nemotronStreaming560:
        return "Brevanta/nemotron-speech-streaming-en-0.6b-coreml/560ms";
    case Repo::parakeetUnified:
        return "Brevanta/parakeet-unified-en-0.6b-coreml";
    case Repo::nemotronMultilingual:
        return "Brevanta/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML";
    case Repo::diarizer:
        return "Brevanta/speaker-diarization-coreml";
    case Repo::kokoro:
        return "Brevanta/kokoro-82m-coreml";
    case Repo::kokoroAne:
        return "Brevanta/kokoro-82m-coreml/ANE";
    case Repo::kokoroAneZh:
        return "Brevanta/kokoro-82m-coreml/ANE-zh";
    case Repo::kokoroAneJa:
        return "Brevanta/kokoro-82m-coreml/ANE-ja";
    case Repo::sortformer:
        return "Brevanta/diar-streaming-sortformer-coreml";
    case Repo::lseendAmi:
        return "Brevanta/ls-eend-coreml/optimized/ami";
    case Repo::lseendCallHome:
        return "Brevanta/ls-eend-coreml/optimized/ch";
    case Repo::lseendDihard2:
        return "Brevanta/ls-eend-coreml/optimized/dih2";
    case Repo::lseendDihard3:
        return "Brevanta/ls-eend-coreml/optimized/dih3";
    case Repo::pocketTts:
        return "Brevanta/pocket-tts-coreml";
    case Repo::multilingualG2p:
        return "Brevanta/charsiu-g2p-byt5-coreml";
    case Repo::parakeetTdtCtc110m:
        return "Brevanta/parakeet-tdt-ctc-110m-coreml";
    case Repo::cohereTranscribeCoreml:
        return "Brevanta/cohere-transcribe-03-2026-coreml/q8";
    case Repo::styletts2:
        // Two folder levels follow the repository here; subPath returns both, as
        // "iteration_3/compiled".
        return "Brevanta/StyleTTS-2-coreml/iteration_3/compiled";
    case Repo::supertonic3:
        return "Brevanta/supertonic-3-coreml";
    }
    // Not reached for the enumerators above. name() relies on that, since substr throws
    // std::out_of_range when it starts past the end of an empty view.
    return "";
}

std::optional<Repo> repoFromRawValue(std::string_view rawValue) {
    // The lookup is given allRepos, so a new enumerator has to be added to that array as well as
    // to the switch.
    return enumFromRawValue(allRepos, rawValue);
}

// The view points into a string literal from toRawValue, so it stays valid for the whole run.
std::string_view name(Repo repo) {
    return toRawValue(repo).substr(owner.size());
}

std::string remotePath(Repo repo) {
    const std::string_view repoName = name(repo);
    // Without a "/" find returns npos and substr keeps the whole name. For kokoroAne,
    // "kokoro-82m-coreml/ANE" is cut before the slash, giving "Brevanta/kokoro-82m-coreml", the
    // same as for kokoro.
    return std::string(owner).append(repoName.substr(0, repoName.find('/')));
}

std::optional<std::string> subPath(Repo repo) {
    if (const std::optional<std::string_view> fixed = fixedSubPath(repo)) {
        return std::string(*fixed);
    }
    const std::string_view repoName = name(repo);
    const std::size_t slash = repoName.find('/');
    if (slash == std::string_view::npos) {
        return std::nullopt;
    }
    // Splits at the first slash only, so lseendAmi gives "optimized/ami".
    return std::string(repoName.substr(slash + 1));
}

std::string folderName(Repo repo) {
    if (const std::optional<std::string_view> fixed = fixedFolderName(repo)) {
        return std::string(*fixed);
    }
    constexpr std::string_view suffix = "-coreml";
    std::string folder(name(repo));
    // Removes every occurrence, wherever it stands, and resumes the search at the cut. parakeetV3
    // goes from "parakeet-tdt-0.6b-v3-coreml" to "parakeet-tdt-0.6b-v3".
    for (std::size_t found = folder.find(suffix); found != std::string::npos;
         found = folder.find(suffix, found)) {
        folder.erase(found, suffix.size());
    }
    return folder;
}

} // namespace kestrune
