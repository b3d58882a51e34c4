/*
 * Checks the repository catalogue against a hand-written table, and the lookup of encoder
 * precisions by their text. The table lists each repository's expected strings in the order of
 * allRepos, and one test walks both side by side, calling every conversion function on each row.
 * Two more tests show that lookups from text accept only the exact raw value, without trimming or
 * case folding. The strings are spelled out rather than derived, so a change in a derivation rule
 * shows up as a mismatch.
 */
#include "Kestrune/ParakeetEncoderPrecision.h"
#include "Kestrune/Repo.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace kestrune {
namespace {

// One expected row of the catalogue. The text columns are related but not interchangeable, so each
// has its own column even where two happen to hold the same string.
struct RepoRow {
    Repo repo;
    // The full identifier, owner first, and the only text that repoFromRawValue accepts. Variants
    // of one repository add further segments, as in ".../160ms".
    const char* rawValue;
    // In each row this is the raw value without its owner segment, so variant segments stay:
    // Repo::kokoroAne gives "kokoro-82m-coreml/ANE".
    const char* name;
    // Owner and repository only, the first two segments of the raw value. Variants therefore share
    // it: the three parakeetEou rows all have the same remote path and differ in subPath.
    const char* remotePath;
    // The folder inside the remote repository, or nullopt when the row stands for the whole
    // repository. It usually equals the rest of the raw value, but the nemotronStreaming rows
    // break that pattern: "2240ms" in the raw value becomes "nemotron_coreml_2240ms" here.
    std::optional<std::string> subPath;
    // Follows no single rule, so it can't be computed from the other columns. Repo::vad drops the
    // "-coreml" ending, Repo::parakeetCtc110m keeps it, Repo::parakeetJa is shortened further, and
    // Repo::lseendAmi leaves out the "optimized" level. The values are distinct across the table,
    // so no two repositories share a folder name.
    const char* folderName;
};

// Position matters: row n is compared with allRepos[n], so a new repository must be inserted at
// the same place in both. Appending it to just one of them fails the size check, and swapping two
// rows fails the order check.
const RepoRow catalogue[] = {
    {Repo::vad, "Brevanta/silero-vad-coreml", "silero-vad-coreml", "Brevanta/silero-vad-coreml",
     std::nullopt, "silero-vad"},
    {Repo::parakeetV3, "Brevanta/parakeet-tdt-0.6b-v3-coreml", "parakeet-tdt-0.6b-v3-coreml",
     "Brevanta/parakeet-tdt-0.6b-v3-coreml", std::nullopt, "parakeet-tdt-0.6b-v3"},
    {Repo::parakeetV2, "Brevanta/parakeet-tdt-0.6b-v2-coreml", "parakeet-tdt-0.6b-v2-coreml",
     "Brevanta/parakeet-tdt-0.6b-v2-coreml", std::nullopt, "parakeet-tdt-0.6b-v2"},
    {Repo::parakeetCtc110m, "Brevanta/parakeet-ctc-110m-coreml", "parakeet-ctc-110m-coreml",
     "Brevanta/parakeet-ctc-110m-coreml", std::nullopt, "parakeet-ctc-110m-coreml"},
    {Repo::parakeetCtc06b, "Brevanta/parakeet-ctc-0.6b-coreml", "parakeet-ctc-0.6b-coreml",
     "Brevanta/parakeet-ctc-0.6b-coreml", std::nullopt, "parakeet-ctc-0.6b-coreml"},
    {Repo::senseVoiceSmall, "Brevanta/sensevoice-small-coreml", "sensevoice-small-coreml",
     "Brevanta/sensevoice-small-coreml", std::nullopt, "sensevoice-small"},
    {Repo::paraformerLargeZh, "Brevanta/paraformer-large-zh-coreml", "paraformer-large-zh-coreml",
     "Brevanta/paraformer-large-zh-coreml", std::nullopt, "paraformer-large-zh"},
    {Repo::parakeetJa, "Brevanta/parakeet-0.6b-ja-coreml", "parakeet-0.6b-ja-coreml",
     "Brevanta/parakeet-0.6b-ja-coreml", std::nullopt, "parakeet-ja"},
    {Repo::parakeetEou160, "Brevanta/parakeet-realtime-eou-120m-coreml/160ms",
     "parakeet-realtime-eou-120m-coreml/160ms", "Brevanta/parakeet-realtime-eou-120m-coreml",
     "160ms", "parakeet-eou-streaming/160ms"},
    {Repo::parakeetEou320, "Brevanta/parakeet-realtime-eou-120m-coreml/320ms",
     "parakeet-realtime-eou-120m-coreml/320ms", "Brevanta/parakeet-realtime-eou-120m-coreml",
     "320ms", "parakeet-eou-streaming/320ms"},
    {Repo::parakeetEou1280, "Brevanta/parakeet-realtime-eou-120m-coreml/1280ms",
     "parakeet-realtime-eou-120m-coreml/1280ms", "Brevanta/parakeet-realtime-eou-120m-coreml",
     "1280ms", "parakeet-eou-streaming/1280ms"},
    {Repo::nemotronStreaming2240, "Brevanta/nemotron-speech-streaming-en-0.6b-coreml/2240ms",
     "nemotron-speech-streaming-en-0.6b-coreml/2240ms",
     "Brevanta/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_2240ms",
     "nemotron-streaming/2240ms"},
    {Repo::nemotronStreaming1120, "Brevanta/nemotron-speech-streaming-en-0.6b-coreml/1120ms",
     "nemotron-speech-streaming-en-0.6b-coreml/1120ms",
     "Brevanta/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_1120ms",
     "nemotron-streaming/1120ms"},
    {Repo::nemotronStreaming560, "Brevanta/nemotron-speech-streaming-en-0.6b-coreml/560ms",
     "nemotron-speech-streaming-en-0.6b-coreml/560ms",
     "Brevanta/nemotron-speech-streaming-en-0.6b-coreml", "nemotron_coreml_560ms",
     "nemotron-streaming/560ms"},
    {Repo::parakeetUnified, "Brevanta/parakeet-unified-en-0.6b-coreml",
     "parakeet-unified-en-0.6b-coreml", "Brevanta/parakeet-unified-en-0.6b-coreml", std::nullopt,
     "parakeet-unified-en-0.6b"},
    {Repo::nemotronMultilingual, "Brevanta/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML",
     "Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML",
     "Brevanta/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML", std::nullopt,
     "nemotron-multilingual"},
    {Repo::diarizer, "Brevanta/speaker-diarization-coreml", "speaker-diarization-coreml",
     "Brevanta/speaker-diarization-coreml", std::nullopt, "speaker-diarization"},
    {Repo::kokoro, "Brevanta/kokoro-82m-coreml", "kokoro-82m-coreml", "Brevanta/kokoro-82m-coreml",
     std::nullopt, "kokoro"},
    {Repo::kokoroAne, "Brevanta/kokoro-82m-coreml/ANE", "kokoro-82m-coreml/ANE",
     "Brevanta/kokoro-82m-coreml", "ANE", "kokoro-82m-coreml/ANE"},
    {Repo::kokoroAneZh, "Brevanta/kokoro-82m-coreml/ANE-zh", "kokoro-82m-coreml/ANE-zh",
     "Brevanta/kokoro-82m-coreml", "ANE-zh", "kokoro-82m-coreml/ANE-zh"},
    {Repo::kokoroAneJa, "Brevanta/kokoro-82m-coreml/ANE-ja", "kokoro-82m-coreml/ANE-ja",
     "Brevanta/kokoro-82m-coreml", "ANE-ja", "kokoro-82m-coreml/ANE-ja"},
    {Repo::sortformer, "Brevanta/diar-streaming-sortformer-coreml",
     "diar-streaming-sortformer-coreml", "Brevanta/diar-streaming-sortformer-coreml", std::nullopt,
     "sortformer"},
    {Repo::lseendAmi, "Brevanta/ls-eend-coreml/optimized/ami", "ls-eend-coreml/optimized/ami",
     "Brevanta/ls-eend-coreml", "optimized/ami", "ls-eend/ami"},
    {Repo::lseendCallHome, "Brevanta/ls-eend-coreml/optimized/ch", "ls-eend-coreml/optimized/ch",
     "Brevanta/ls-eend-coreml", "optimized/ch", "ls-eend/ch"},
    {Repo::lseendDihard2, "Brevanta/ls-eend-coreml/optimized/dih2", "ls-eend-coreml/optimized/dih2",
     "Brevanta/ls-eend-coreml", "optimized/dih2", "ls-eend/dih2"},
    {Repo::lseendDihard3, "Brevanta/ls-eend-coreml/optimized/dih3", "ls-eend-coreml/optimized/dih3",
     "Brevanta/ls-eend-coreml", "optimized/dih3", "ls-eend/dih3"},
    {Repo::pocketTts, "Brevanta/pocket-tts-coreml", "pocket-tts-coreml",
     "Brevanta/pocket-tts-coreml", std::nullopt, "pocket-tts"},
    {Repo::multilingualG2p, "Brevanta/charsiu-g2p-byt5-coreml", "charsiu-g2p-byt5-coreml",
     "Brevanta/charsiu-g2p-byt5-coreml", std::nullopt, "charsiu-g2p-byt5"},
    {Repo::parakeetTdtCtc110m, "Brevanta/parakeet-tdt-ctc-110m-coreml",
     "parakeet-tdt-ctc-110m-coreml", "Brevanta/parakeet-tdt-ctc-110m-coreml", std::nullopt,
     "parakeet-tdt-ctc-110m"},
    {Repo::cohereTranscribeCoreml, "Brevanta/cohere-transcribe-03-2026-coreml/q8",
     "cohere-transcribe-03-2026-coreml/q8", "Brevanta/cohere-transcribe-03-2026-coreml", "q8",
     "cohere-transcribe/q8"},
    {Repo::styletts2, "Brevanta/StyleTTS-2-coreml/iteration_3/compiled",
     "StyleTTS-2-coreml/iteration_3/compiled", "Brevanta/StyleTTS-2-coreml", "iteration_3/compiled",
     "styletts2"},
    {Repo::supertonic3, "Brevanta/supertonic-3-coreml", "supertonic-3-coreml",
     "Brevanta/supertonic-3-coreml", std::nullopt, "supertonic-3"},
};

TEST(RepoTests, CatalogueHoldsThirtyTwoRepositoriesInOrderWithEveryColumn) {
    // This has to be a fatal assertion. If allRepos were longer than the table, carrying on would
    // index past the end of the array.
    ASSERT_EQ(allRepos.size(), std::size(catalogue));
    for (std::size_t index = 0; index < allRepos.size(); ++index) {
        const RepoRow& row = catalogue[index];
        // Adds the raw value to any failure message in this pass, since the expectations alone
        // would not tell which row they belong to.
        SCOPED_TRACE(row.rawValue);
        // Checks the order. The expectations below use row.repo instead of allRepos[index], so
        // after a misplaced entry they still compare each repository with its own strings.
        EXPECT_EQ(allRepos[index], row.repo);
        EXPECT_EQ(toRawValue(row.repo), row.rawValue);
        // The reverse direction, which together with the line above proves a round trip. It would
        // also fail if two repositories had the same raw value, since the lookup could return only
        // one of them.
        EXPECT_EQ(repoFromRawValue(row.rawValue), row.repo);
        EXPECT_EQ(name(row.repo), row.name);
        EXPECT_EQ(remotePath(row.repo), row.remotePath);
        EXPECT_EQ(subPath(row.repo), row.subPath);
        EXPECT_EQ(folderName(row.repo), row.folderName);
    }
}

// Each variation changes one thing about a valid raw value, such as the case of the owner, a
// trailing slash or a space at either end, and must find nothing. The last check joins remote path
// and subPath for Repo::nemotronStreaming560, giving a text that ends in "/nemotron_coreml_560ms",
// while the raw value ends in "/560ms". Code that needs the raw value must therefore call
// toRawValue and not rebuild it from the parts, even though that would work for
// Repo::parakeetEou160.
TEST(RepoTests, RawValuesMatchOnlyExactly) {
    const std::string parakeet = "Brevanta/parakeet-tdt-0.6b-v3-coreml";
    for (const std::string& text :
         {std::string("brevanta/parakeet-tdt-0.6b-v3-coreml"), parakeet + "/", " " + parakeet,
          parakeet + " ", std::string("Brevanta/PARAKEET-TDT-0.6B-V3-COREML"), std::string()}) {
        EXPECT_FALSE(repoFromRawValue(text)) << text;
    }
    // The hub folder of a Nemotron streaming case is not its raw value.
    EXPECT_FALSE(repoFromRawValue(remotePath(Repo::nemotronStreaming560) + "/" +
                                  *subPath(Repo::nemotronStreaming560)));
}

// Lookup is case-sensitive, and an unknown precision such as "int16" gives an empty result instead
// of falling back to a default.
TEST(RepoTests, EncoderPrecisionsByExactRawValue) {
    EXPECT_EQ(parakeetEncoderPrecisionFromRawValue("int8"), ParakeetEncoderPrecision::int8);
    EXPECT_EQ(parakeetEncoderPrecisionFromRawValue("int4"), ParakeetEncoderPrecision::int4);
    EXPECT_FALSE(parakeetEncoderPrecisionFromRawValue("INT8"));
    EXPECT_FALSE(parakeetEncoderPrecisionFromRawValue("int16"));
    // The file name is not built uniformly from the raw value: int8 has the plain name, and only
    // int4 carries a suffix.
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::int8), "Encoder.mlmodelc");
    EXPECT_EQ(encoderFileName(ParakeetEncoderPrecision::int4), "EncoderInt4.mlmodelc");
    // Fixes int8 as the first entry, so reordering the list would break this even if both values
    // were still present.
    EXPECT_EQ(allParakeetEncoderPrecisions[0], ParakeetEncoderPrecision::int8);
}

} // namespace
} // namespace kestrune
