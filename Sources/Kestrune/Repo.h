#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace kestrune {

// The model repositories of the package's hub owner. Each has its hub id
// (the raw value), the hub repository proper it lives in (remotePath), the
// folder inside that repository holding its files (subPath, when it has
// one) and its local cache folder below the models folder (folderName,
// possibly two levels deep).
enum class Repo {
    vad,
    parakeetV3,
    parakeetV2,
    parakeetCtc110m,
    parakeetCtc06b,
    senseVoiceSmall,
    paraformerLargeZh,
    parakeetJa,
    parakeetEou160,
    parakeetEou320,
    parakeetEou1280,
    nemotronStreaming2240,
    nemotronStreaming1120,
    nemotronStreaming560,
    parakeetUnified,
    nemotronMultilingual,
    diarizer,
    kokoro,
    kokoroAne,
    kokoroAneZh,
    kokoroAneJa,
    sortformer,
    lseendAmi,
    lseendCallHome,
    lseendDihard2,
    lseendDihard3,
    pocketTts,
    multilingualG2p,
    parakeetTdtCtc110m,
    cohereTranscribeCoreml,
    styletts2,
    supertonic3,
};

inline constexpr std::array allRepos{
    Repo::vad,
    Repo::parakeetV3,
    Repo::parakeetV2,
    Repo::parakeetCtc110m,
    Repo::parakeetCtc06b,
    Repo::senseVoiceSmall,
    Repo::paraformerLargeZh,
    Repo::parakeetJa,
    Repo::parakeetEou160,
    Repo::parakeetEou320,
    Repo::parakeetEou1280,
    Repo::nemotronStreaming2240,
    Repo::nemotronStreaming1120,
    Repo::nemotronStreaming560,
    Repo::parakeetUnified,
    Repo::nemotronMultilingual,
    Repo::diarizer,
    Repo::kokoro,
    Repo::kokoroAne,
    Repo::kokoroAneZh,
    Repo::kokoroAneJa,
    Repo::sortformer,
    Repo::lseendAmi,
    Repo::lseendCallHome,
    Repo::lseendDihard2,
    Repo::lseendDihard3,
    Repo::pocketTts,
    Repo::multilingualG2p,
    Repo::parakeetTdtCtc110m,
    Repo::cohereTranscribeCoreml,
    Repo::styletts2,
    Repo::supertonic3,
};

// The hub repository id, "Brevanta/" followed by name().
std::string_view toRawValue(Repo repo);
// Exact, case-sensitive match of the raw values; any other text (another
// case, a trailing "/", surrounding blanks) gives nothing.
std::optional<Repo> repoFromRawValue(std::string_view rawValue);

// The repository id without its owner.
std::string_view name(Repo repo);
// Owner and repository on the hub, without a sub-path.
std::string remotePath(Repo repo);
// The folder inside the hub repository that holds this repository's files.
std::optional<std::string> subPath(Repo repo);
// The cache folder below the models folder.
std::string folderName(Repo repo);

} // namespace kestrune
