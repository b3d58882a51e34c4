/*
 * Checks the default model configuration, the raw values and names of the compute units, and where
 * the models directory lies. The directory depends on two environment variables, which are
 * overridden here so that the result does not depend on the user's own settings.
 */
#include "Kestrune/ML/MLModelConfigurationUtils.h"
#include "Support/EnvironmentOverride.h"
#include "Support/TemporaryTestFolder.h"

#include <gtest/gtest.h>

namespace kestrune::ml {
namespace {

using test::EnvironmentOverride;

TEST(MLModelConfigurationUtils, DefaultConfigurationRecordsTheComputeUnits) {
    for (const MLComputeUnits units : {MLComputeUnits::cpuOnly, MLComputeUnits::cpuAndGPU,
                                       MLComputeUnits::all, MLComputeUnits::cpuAndNeuralEngine}) {
        const MLModelConfiguration configuration =
            MLModelConfigurationUtils::defaultConfiguration(units);
        EXPECT_EQ(configuration.computeUnits, units);
        EXPECT_TRUE(configuration.allowLowPrecisionAccumulationOnGPU);
    }
}

TEST(MLModelConfigurationUtils, ComputeUnitsHaveTheirRawValuesAndNames) {
    struct Case {
        MLComputeUnits units;
        int rawValue;
        const char* name;
    };
    // The last case casts a number that has no enumerator: it keeps its raw value and is named
    // after it, so 7 gives "unknown(7)" and no error.
    const Case cases[] = {
        {MLComputeUnits::cpuOnly, 0, "cpuOnly"},
        {MLComputeUnits::cpuAndGPU, 1, "cpuAndGPU"},
        {MLComputeUnits::all, 2, "all"},
        {MLComputeUnits::cpuAndNeuralEngine, 3, "cpuAndNeuralEngine"},
        {static_cast<MLComputeUnits>(7), 7, "unknown(7)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(toRawValue(c.units), c.rawValue);
        EXPECT_EQ(name(c.units), c.name);
    }
}

TEST(MLModelConfigurationUtils, ModelsLiveInTheDataFolderAndNothingIsCreated) {
    const std::filesystem::path data = test::temporaryTestFolder("data");
    const std::filesystem::path home = test::temporaryTestFolder("home");
    struct Case {
        const char* description;
        std::optional<std::string> dataHome;
        std::optional<Repo> repo;
        std::filesystem::path expected;
    };
    // A data folder counts when it is an absolute path. When it is unset or relative, the path
    // falls back to .local/share below the home folder, as the XDG base directory rules have it.
    // The repository with variants takes its expected folder from folderName, so that case checks
    // the placement and not the name.
    const Case cases[] = {
        {"the root", data.string(), std::nullopt, data / "Kestrune" / "Models"},
        {"a repository", data.string(), Repo::parakeetV3,
         data / "Kestrune" / "Models" / "parakeet-tdt-0.6b-v3"},
        {"a repository with variants", data.string(), Repo::parakeetEou160,
         data / "Kestrune" / "Models" / folderName(Repo::parakeetEou160)},
        {"no data folder set", std::nullopt, std::nullopt,
         home / ".local" / "share" / "Kestrune" / "Models"},
        {"a relative data folder", std::string("relative/data"), std::nullopt,
         home / ".local" / "share" / "Kestrune" / "Models"},
    };
    // Set for the whole loop, since the last two cases resolve against it.
    const EnvironmentOverride homeFolder("HOME", home.string());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.description);
        // Declared inside the loop so that one case's setting ends before the next case begins.
        const EnvironmentOverride dataHome("XDG_DATA_HOME", c.dataHome);
        EXPECT_EQ(MLModelConfigurationUtils::defaultModelsDirectory(c.repo), c.expected);
    }
    // Asking for the directory computes a path; creating it is left to the caller.
    EXPECT_FALSE(std::filesystem::exists(data));
    EXPECT_FALSE(std::filesystem::exists(home));
}

} // namespace
} // namespace kestrune::ml
