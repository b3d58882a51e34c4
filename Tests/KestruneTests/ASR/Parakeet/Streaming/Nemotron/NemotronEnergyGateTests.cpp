/*
 * Checks how the gate reads its two settings and how it decides whether a chunk is processed or
 * dropped. The parse functions are run through tables of accepted and refused text. The
 * process-wide readers must agree with the parser on the current environment and then ignore later
 * changes. The count of consecutive low chunks belongs to the caller, who passes the same variable
 * to successive apply calls.
 */
#include "Kestrune/ASR/Parakeet/Streaming/Nemotron/NemotronEnergyGate.h"
#include "Support/EnvironmentOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kestrune {
namespace {
namespace nemotronEnergyGateTests {

using Gate = NemotronEnergyGate;

// The view points at the environment's own storage, so it has to be parsed before the variable
// changes; both callers do so ahead of their override.
std::optional<std::string_view> setting(const char* name) {
    const char* value = std::getenv(name);
    return value == nullptr ? std::nullopt : std::optional<std::string_view>(value);
}

// A threshold counts only strictly between 0 and 1 and only if the whole text is a number.
// Anything else gives 0, which makes apply process every chunk.
TEST(NemotronEnergyGateTests, ThresholdSettingsBetweenZeroAndOneSwitchTheGateOn) {
    struct Case {
        std::optional<std::string_view> setting;
        float threshold;
    };
    const Case cases[] = {
        {"0.01", 0.01F}, {"0.999", 0.999F}, {"1e-3", 0.001F}, {"1", 0},
        {"1.5", 0},      {"0", 0},          {"-0.2", 0},      {"nan", 0},
        {"inf", 0},      {" 0.01", 0},      {"\t0.01", 0},    {"0.01x", 0},
        {"0.01 ", 0},    {"", 0},           {"x", 0},         {std::nullopt, 0},
    };
    for (const Case& check : cases) {
        SCOPED_TRACE(std::string(check.setting.value_or("(unset)")));
        EXPECT_EQ(Gate::parseVadRmsThreshold(check.setting), check.threshold);
    }
}

// Refused text falls back to 2, including a number too large for 64 bits. One leading plus is
// allowed, but "+-4" is not.
TEST(NemotronEnergyGateTests, HangoverSettingsArePositiveDecimalIntegers) {
    struct Case {
        std::optional<std::string_view> setting;
        std::int64_t hangover;
    };
    const Case cases[] = {
        {"3", 3},
        {"+4", 4},
        {"1", 1},
        {"0", 2},
        {"-1", 2},
        {"2.5", 2},
        {"x", 2},
        {"", 2},
        {"+", 2},
        {"+-4", 2},
        {" 3", 2},
        {"3 ", 2},
        {"99999999999999999999", 2},
        {std::nullopt, 2},
    };
    for (const Case& check : cases) {
        SCOPED_TRACE(std::string(check.setting.value_or("(unset)")));
        EXPECT_EQ(Gate::parseVadHangoverChunks(check.setting), check.hangover);
    }
}

// Run once more by ctest with each variable set (see Tests/CMakeLists.txt),
// so the process's reading is checked with a value as well as without.
TEST(NemotronEnergyGateProcessTests, ThresholdIsReadOnceFromTheEnvironment) {
    const float threshold = Gate::vadRmsThreshold();
    EXPECT_EQ(threshold, Gate::parseVadRmsThreshold(setting(Gate::thresholdVariable)));
    // The new value is chosen to differ from the one already read, so a second reading could not
    // pass unnoticed.
    const test::EnvironmentOverride changed(Gate::thresholdVariable,
                                            threshold == 0.5F ? "0.25" : "0.5");
    EXPECT_EQ(Gate::vadRmsThreshold(), threshold);
}

TEST(NemotronEnergyGateProcessTests, HangoverIsReadOnceFromTheEnvironment) {
    const std::int64_t hangover = Gate::vadHangoverChunks();
    EXPECT_EQ(hangover, Gate::parseVadHangoverChunks(setting(Gate::hangoverVariable)));
    const test::EnvironmentOverride changed(Gate::hangoverVariable, hangover == 7 ? "8" : "7");
    EXPECT_EQ(Gate::vadHangoverChunks(), hangover);
}

// With a hangover of 2 the low count runs 1, 2, 3, then 0 at the loud chunk, then 1. A chunk is
// dropped once the count reaches 2, so the first and last quiet chunks still pass.
TEST(NemotronEnergyGateTests, QuietChunksAfterTheHangoverAreDropped) {
    const std::vector<float> low(1280, 0.001F);
    const std::vector<float> loud(1280, 0.5F);
    const std::vector<const std::vector<float>*> chunks{&low, &low, &low, &loud, &low};
    std::vector<Gate::Verdict> verdicts;
    std::int64_t consecutiveLow = 0;
    for (const std::vector<float>* chunk : chunks) {
        verdicts.push_back(Gate::apply(*chunk, 0.01F, 2, consecutiveLow));
    }
    using enum Gate::Verdict;
    EXPECT_EQ(verdicts, (std::vector<Gate::Verdict>{process, drop, drop, process, process}));
    EXPECT_EQ(consecutiveLow, 1);
}

TEST(NemotronEnergyGateTests, AChunkAtTheThresholdIsNotLowAndAnEmptyOneIs) {
    // The level ignores the sign: samples of plus and minus 0.01 measure 0.01, which is not below
    // the threshold. One float step higher is enough to make the chunk low.
    const std::vector<float> atThreshold{0.01F, -0.01F, 0.01F};
    EXPECT_FALSE(Gate::isLow(atThreshold, 0.01F));
    EXPECT_TRUE(Gate::isLow(atThreshold, std::nextafter(0.01F, 1.0F)));
    EXPECT_TRUE(Gate::isLow({}, 0.01F));

    std::int64_t consecutiveLow = 5;
    // A threshold of 0 bypasses the gate, so even an empty chunk is processed and the count stays
    // at 5. With 0.01 the count rises to 6, past the hangover of 1.
    EXPECT_EQ(Gate::apply({}, 0, 1, consecutiveLow), Gate::Verdict::process);
    EXPECT_EQ(consecutiveLow, 5);
    EXPECT_EQ(Gate::apply({}, 0.01F, 1, consecutiveLow), Gate::Verdict::drop);
    EXPECT_EQ(consecutiveLow, 6);
}

} // namespace nemotronEnergyGateTests
} // namespace
} // namespace kestrune
