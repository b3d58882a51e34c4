#pragma once

#include "Kestrune/ModelNameSet.h"
#include "Kestrune/ParakeetEncoderPrecision.h"
#include "Kestrune/Repo.h"

#include <array>
#include <optional>
#include <string_view>

namespace kestrune {

// The Parakeet TDT model generations the batch recognizer runs. Each lives in
// its own hub repository and cache folder, with its own file names and
// decoder sizes.
enum class AsrModelVersion {
    v2,
    v3,
    tdtCtc110m,
    tdtJa,
};

inline constexpr std::array allAsrModelVersions{
    AsrModelVersion::v2,
    AsrModelVersion::v3,
    AsrModelVersion::tdtCtc110m,
    AsrModelVersion::tdtJa,
};

// The hub repository holding the version's files; its folder name is the
// version's cache folder.
Repo repository(AsrModelVersion version);
// The blank token's id: 1024, 8192, 1024, 3072.
int blankId(AsrModelVersion version);
// LSTM layers of the prediction network: 1 for tdtCtc110m, else 2.
int decoderLayers(AsrModelVersion version);
// Width of one encoder frame: 512 for tdtCtc110m, else 1024.
int encoderHiddenSize(AsrModelVersion version);
// Whether the front end computes the encoder frames itself (tdtCtc110m only).
bool hasFusedEncoder(AsrModelVersion version);
// Whether a separate encoder turns the front end's features into encoder
// frames: every version but tdtCtc110m.
bool usesSplitFrontend(AsrModelVersion version);

// The files of a version. The precision picks the encoder of v3 and is
// ignored by the others.
std::string_view preprocessorFileName(AsrModelVersion version);
// Nothing for tdtCtc110m, which has no separate encoder.
std::optional<std::string_view> encoderFileName(AsrModelVersion version,
                                                ParakeetEncoderPrecision precision);
std::string_view decoderFileName(AsrModelVersion version);
std::string_view jointFileName(AsrModelVersion version);
// "vocab.json" for tdtJa, else "parakeet_vocab.json".
std::string_view vocabularyFileName(AsrModelVersion version);
// The model folders that must be present before the version loads; the
// vocabulary is checked apart.
ModelNameSet requiredModelNames(AsrModelVersion version, ParakeetEncoderPrecision precision);
// The repository variant asked of the hub: the precision's raw value for v3,
// nothing for the others.
std::optional<std::string_view> repositoryVariant(AsrModelVersion version,
                                                  ParakeetEncoderPrecision precision);

} // namespace kestrune
