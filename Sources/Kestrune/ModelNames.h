#pragma once

// The single table of the file names the package expects in its model
// repositories, by model family, and the sets of names a repository's cache
// folder must hold before its family can load.

#include "ModelNameSet.h"
#include "ModelNamesASR.h"
#include "ModelNamesDiarization.h"
#include "ModelNamesTTS.h"
#include "Repo.h"

#include <optional>
#include <string_view>

namespace kestrune::ModelNames {

// The names `repo`'s cache folder must hold. The variant (compared exactly)
// picks among a repository's sets where it has several: the Parakeet v3
// encoder ("int4"), the SenseVoice and Parakeet Unified encoders, the offline
// diarizer ("offline"), one Sortformer bundle (the variant itself), one
// LS-EEND bundle (the variant with ".mlmodelc"), the StyleTTS2 buckets
// ("all", "t64", "t128", "t256") and the Supertonic-3 vector estimator. Other
// repositories ignore it.
ModelNameSet getRequiredModelNames(Repo repo, std::optional<std::string_view> variant);

} // namespace kestrune::ModelNames
