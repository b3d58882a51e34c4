/*
 * Pins down the catalogue of streaming model variants: its order, its exact strings and the engine
 * that each variant creates. A table is compared with allCases position by position, raw values
 * are turned back into variants and families, and createManager is checked through dynamic casts
 * and the engines' getters. No engine loads a model here, so the tests need no model files and
 * also fix how an engine behaves before its load.
 */
#include "Kestrune/ASR/Parakeet/Streaming/StreamingEouAsrManager.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingModelVariant.h"
#include "Kestrune/ASR/Parakeet/Streaming/StreamingNemotronAsrManager.h"
#include "Kestrune/ASR/Parakeet/Unified/StreamingUnifiedAsrManager.h"
#include "Kestrune/ASR/Parakeet/Unified/UnifiedAsrManager.h"
#include "Kestrune/Shared/Errors/ASRError.h"

#include <gtest/gtest.h>

#include <string>
#include <unordered_set>
#include <vector>

namespace kestrune {
namespace {

using Variant = StreamingModelVariant;
using Family = StreamingModelVariant::EngineFamily;

TEST(StreamingModelVariantTests, CatalogueInOrder) {
    struct Row {
        const char* rawValue;
        const char* displayName;
        Repo repo;
        Family family;
        std::optional<StreamingChunkSize> eou;
        std::optional<NemotronChunkSize> nemotron;
    };
    // The position in this list is part of the check, since row n is compared with element n of
    // allCases. The end-of-utterance rows set the first chunk size, the Nemotron rows the second
    // and the two unified rows neither. Those two also share repo and family, so only the raw
    // value and display name tell them apart here.
    const std::vector<Row> rows{
        {"parakeet-eou-160ms", "Parakeet EOU 120M (160ms)", Repo::parakeetEou160,
         Family::parakeetEou, StreamingChunkSize::ms160, std::nullopt},
        {"parakeet-eou-320ms", "Parakeet EOU 120M (320ms)", Repo::parakeetEou320,
         Family::parakeetEou, StreamingChunkSize::ms320, std::nullopt},
        {"parakeet-eou-1280ms", "Parakeet EOU 120M (1280ms)", Repo::parakeetEou1280,
         Family::parakeetEou, StreamingChunkSize::ms1280, std::nullopt},
        {"nemotron-2240ms", "Nemotron 0.6B (2240ms)", Repo::nemotronStreaming2240, Family::nemotron,
         std::nullopt, NemotronChunkSize::ms2240},
        {"nemotron-1120ms", "Nemotron 0.6B (1120ms)", Repo::nemotronStreaming1120, Family::nemotron,
         std::nullopt, NemotronChunkSize::ms1120},
        {"nemotron-560ms", "Nemotron 0.6B (560ms)", Repo::nemotronStreaming560, Family::nemotron,
         std::nullopt, NemotronChunkSize::ms560},
        {"parakeet-unified-2080ms", "Parakeet Unified 0.6B (2080ms)", Repo::parakeetUnified,
         Family::parakeetUnified, std::nullopt, std::nullopt},
        {"parakeet-unified-offline-15s", "Parakeet Unified 0.6B (offline 15s batch)",
         Repo::parakeetUnified, Family::parakeetUnified, std::nullopt, std::nullopt},
    };
    const auto all = Variant::allCases();
    // Ends the test on a mismatch, because the loop below indexes all with the positions of rows.
    ASSERT_EQ(all.size(), rows.size());
    // Equal variants would collapse in the set. It also relies on the hash of a variant agreeing
    // with its equality.
    std::unordered_set<Variant> distinct(all.begin(), all.end());
    EXPECT_EQ(distinct.size(), 8U);
    for (std::size_t index = 0; index < rows.size(); ++index) {
        const Row& row = rows[index];
        SCOPED_TRACE(row.rawValue);
        const Variant variant = all[index];
        EXPECT_EQ(variant.rawValue(), row.rawValue);
        EXPECT_EQ(Variant::fromRawValue(row.rawValue), variant);
        EXPECT_EQ(variant.displayName(), row.displayName);
        EXPECT_EQ(variant.repo(), row.repo);
        EXPECT_EQ(variant.engineFamily(), row.family);
        EXPECT_EQ(variant.eouChunkSize(), row.eou);
        EXPECT_EQ(variant.nemotronChunkSize(), row.nemotron);
    }
}

TEST(StreamingModelVariantTests, RawValuesAreExact) {
    EXPECT_EQ(Variant::fromRawValue("nemotron-560ms"), Variant::nemotron560ms);
    // Wrong case, a missing unit, an empty text and a family name in place of a variant. They give
    // nullopt and no exception, so callers have to check the result.
    for (const char* text : {"Nemotron-560ms", "nemotron-560", "", "parakeet-unified"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(Variant::fromRawValue(text), std::nullopt);
    }
    // The round trip alone would pass with any three distinct strings, so the exact names are
    // checked after it.
    for (const Family family : {Family::parakeetEou, Family::nemotron, Family::parakeetUnified}) {
        EXPECT_EQ(Variant::engineFamilyFromRawValue(Variant::rawValue(family)), family);
    }
    EXPECT_EQ(Variant::rawValue(Family::parakeetEou), "parakeet-eou");
    EXPECT_EQ(Variant::rawValue(Family::nemotron), "nemotron");
    EXPECT_EQ(Variant::rawValue(Family::parakeetUnified), "parakeet-unified");
    EXPECT_EQ(Variant::engineFamilyFromRawValue("Nemotron"), std::nullopt);
}

TEST(StreamingModelVariantTests, CreatesUnloadedEnginesOfTheRightKind) {
    const auto eou = Variant::parakeetEou320ms.createManager(std::nullopt);
    const auto* eouEngine = dynamic_cast<const StreamingEouAsrManager*>(eou.get());
    // The cast gives null for an engine of another type, so this checks the kind and also guards
    // the accesses below.
    ASSERT_NE(eouEngine, nullptr);
    EXPECT_EQ(eouEngine->chunkSize(), StreamingChunkSize::ms320);
    EXPECT_EQ(eouEngine->eouDebounceMs(), 1280);
    EXPECT_FALSE(eouEngine->debugFeatures());

    const auto nemotron = Variant::nemotron560ms.createManager(std::nullopt);
    const auto* nemotronEngine = dynamic_cast<const StreamingNemotronAsrManager*>(nemotron.get());
    ASSERT_NE(nemotronEngine, nullptr);
    EXPECT_EQ(nemotronEngine->requestedChunkSize(), NemotronChunkSize::ms560);
    // Without a configuration this engine gets a default constructed one; the unified case below
    // passes cpuOnly and expects it back unchanged.
    EXPECT_EQ(nemotronEngine->mlConfiguration(), ml::MLModelConfiguration{});

    const ml::MLModelConfiguration cpuOnly{.computeUnits = ml::MLComputeUnits::cpuOnly};
    const auto streaming = Variant::parakeetUnified2080ms.createManager(cpuOnly);
    const auto* unified = dynamic_cast<const StreamingUnifiedAsrManager*>(streaming.get());
    ASSERT_NE(unified, nullptr);
    EXPECT_EQ(unified->config(), UnifiedConfig::catalogue());
    EXPECT_EQ(unified->encoderPrecision(), UnifiedEncoderPrecision::int8);
    EXPECT_EQ(unified->mlConfiguration(), cpuOnly);

    const auto offline = Variant::parakeetUnifiedOffline15s.createManager(std::nullopt);
    const auto* batch = dynamic_cast<const UnifiedAsrManager*>(offline.get());
    ASSERT_NE(batch, nullptr);
    // The offline variant differs from the 2080 ms one in its engine class, while configuration
    // and encoder precision are the same.
    EXPECT_EQ(batch->config(), UnifiedConfig::catalogue());
    EXPECT_EQ(batch->encoderPrecision(), UnifiedEncoderPrecision::int8);

    // Nothing is loaded.
    for (const Variant variant : Variant::allCases()) {
        SCOPED_TRACE(std::string(variant.rawValue()));
        const auto engine = variant.createManager(std::nullopt);
        EXPECT_EQ(engine->displayName().empty(), false);
        EXPECT_EQ(engine->getPartialTranscript(), "");
        if (variant.engineFamily() == Family::parakeetEou) {
            // The end-of-utterance engine finishes an empty stream without models.
            EXPECT_EQ(engine->finish(), "");
            continue;
        }
        try {
            engine->finish();
            // Records the failure and goes on, where FAIL would return from the test and leave the
            // remaining variants unchecked.
            ADD_FAILURE() << "finished without models";
        } catch (const ASRError& error) {
            EXPECT_EQ(error.errorCase(), ASRError::Case::notInitialized);
        }
    }
}

} // namespace
} // namespace kestrune
