/*
 * Maps a repository and an optional variant to the set of names its cache folder needs. One switch
 * picks the family, and the family's own function supplies the set, except where the set is built
 * here from the variant or from a list. The variant reaches only the cases that read it.
 */
#include "ModelNames.h"

#include <string>

namespace kestrune::ModelNames {

namespace {

// An empty optional compares unequal to every string, so no variant falls through all four tests
// to the required set, as does an unknown one such as "t512".
ModelNameSet styleTTS2Models(std::optional<std::string_view> variant) {
    if (variant == "all") {
        return StyleTTS2::allModels();
    }
    if (variant == "t64") {
        return StyleTTS2::bucketModels(64);
    }
    if (variant == "t128") {
        return StyleTTS2::bucketModels(128);
    }
    if (variant == "t256") {
        return StyleTTS2::bucketModels(256);
    }
    return StyleTTS2::requiredModels();
}

} // namespace

ModelNameSet getRequiredModelNames(Repo repo, std::optional<std::string_view> variant) {
    switch (repo) {
    case Repo::vad:
        return VAD::requiredModels();
    case Repo::parakeetV3:
        // Only an exact "int4" selects that encoder. Any other variant, or none, gives int8
        // without an error.
        return ASR::requiredModelsV3(variant == "int4" ? ParakeetEncoderPrecision::int4
                                                       : ParakeetEncoderPrecision::int8);
    case Repo::parakeetV2:
        return ASR::requiredModels();
    case Repo::parakeetCtc110m:
    case Repo::parakeetCtc06b:
        return CTC::requiredModels();
    case Repo::senseVoiceSmall:
        return SenseVoice::requiredModels(variant);
    case Repo::paraformerLargeZh:
        return ParaformerZh::requiredModels();
    case Repo::parakeetJa:
        return TDTJa::requiredModels();
    case Repo::parakeetEou160:
    case Repo::parakeetEou320:
    case Repo::parakeetEou1280:
        return ParakeetEOU::requiredModels();
    case Repo::nemotronStreaming2240:
    case Repo::nemotronStreaming1120:
    case Repo::nemotronStreaming560:
        return NemotronStreaming::requiredModels();
    case Repo::parakeetUnified:
        return ParakeetUnified::requiredModels(variant);
    case Repo::nemotronMultilingual:
        // This family has no set function of its own, so the set is put together here. The last
        // three names repeat the header's base names with ".mlmodelc" added and must change along
        // with them.
        return makeModelNameSet(
            {NemotronMultilingualStreaming::preprocessorFile,
             NemotronMultilingualStreaming::encoderFile, NemotronMultilingualStreaming::decoderFile,
             NemotronMultilingualStreaming::jointFile, "decoder_joint.mlmodelc",
             "decoder_joint_noencproj.mlmodelc", "joint_noencproj_batched.mlmodelc"});
    case Repo::diarizer:
        return variant == "offline" ? OfflineDiarizer::requiredModels()
                                    : Diarizer::requiredModels();
    case Repo::kokoro:
        return G2P::requiredModels();
    case Repo::kokoroAne:
        return KokoroAne::requiredModels();
    case Repo::kokoroAneZh:
        return KokoroAne::requiredModelsZh();
    case Repo::kokoroAneJa:
        return KokoroAne::requiredModelsJa();
    case Repo::sortformer:
        // The variant is used unaltered as the only name, so it must already carry its extension.
        return variant ? makeModelNameSet({*variant}) : Sortformer::requiredModels();
    case Repo::lseendAmi:
    case Repo::lseendCallHome:
    case Repo::lseendDihard2:
    case Repo::lseendDihard3:
        // Here the extension is added: a variant "x" gives the single name "x.mlmodelc", so
        // passing a full bundle name would double the suffix.
        return variant ? ModelNameSet{std::string(*variant) + ".mlmodelc"}
                       : LSEEND::requiredModels();
    case Repo::pocketTts:
        return PocketTTS::requiredModels();
    case Repo::multilingualG2p:
        return MultilingualG2P::requiredModels();
    case Repo::parakeetTdtCtc110m:
        return ASR::requiredModelsFused();
    case Repo::cohereTranscribeCoreml:
        return CohereTranscribe::requiredModels();
    case Repo::styletts2:
        return styleTTS2Models(variant);
    case Repo::supertonic3:
        return Supertonic3::requiredFiles(variant);
    }
    // Reached only by a value that has no case above. The switch has no default, which lets
    // compilers warn when a new enumerator is left out.
    return {};
}

} // namespace kestrune::ModelNames
