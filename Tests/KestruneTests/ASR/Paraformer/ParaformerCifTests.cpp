#include "Kestrune/ASR/Paraformer/ParaformerCif.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace kestrune {
namespace {

using Rows = std::vector<std::vector<float>>;

// Three distinct two-wide frames, so every weight shows in the result.
const Rows frames{{1.0F, 10.0F}, {100.0F, 1000.0F}, {10000.0F, 100000.0F}};

Rows firstFrames(std::size_t count) {
    return Rows(frames.begin(), frames.begin() + count);
}

TEST(ParaformerCifTests, WeightedFramesFireOneEmbeddingPerToken) {
    struct Case {
        std::string name;
        std::vector<float> alphas;
        Rows expected;
    };
    const std::vector<Case> cases{
        // 0.6 + 0.6 fires at the second frame; the 0.8 left plus the closing
        // 0.45 fires the rest.
        {"three times 0.6",
         {0.6F, 0.6F, 0.6F},
         {{0.6F * 1 + 0.4F * 100, 0.6F * 10 + 0.4F * 1000},
          {0.2F * 100 + 0.6F * 10000, 0.2F * 1000 + 0.6F * 100000}}},
        // 0.5 + 0.45 stays below 1.
        {"0.3 and 0.2", {0.3F, 0.2F}, {}},
        // A weight above 1 fires at once and again at the next frame.
        {"2.5 and 0.0", {2.5F, 0.0F}, {{1, 10}, {1.5F * 1 - 0.5F * 100, 1.5F * 10 - 0.5F * 1000}}},
        // The closing step alone fires what passed 0.55.
        {"0.56", {0.56F}, {{0.56F * 1, 0.56F * 10}}},
        {"0.5", {0.5F}, {}},
    };
    for (const Case& entry : cases) {
        const Rows fired =
            ParaformerCif::integrateAndFire(firstFrames(entry.alphas.size()), entry.alphas);
        ASSERT_EQ(fired.size(), entry.expected.size()) << entry.name;
        for (std::size_t token = 0; token < fired.size(); ++token) {
            ASSERT_EQ(fired[token].size(), 2u) << entry.name;
            for (std::size_t d = 0; d < 2; ++d) {
                EXPECT_NEAR(fired[token][d], entry.expected[token][d],
                            1e-5F * std::abs(entry.expected[token][d]) + 1e-4F)
                    << entry.name << ", token " << token << ", value " << d;
            }
        }
    }
}

TEST(ParaformerCifTests, NoFramesFireNothing) {
    EXPECT_TRUE(ParaformerCif::integrateAndFire({}, {}).empty());
}

} // namespace
} // namespace kestrune
