/*
 * Scores short hand-worked timelines for diarization error and checks the assignment solver on its
 * own. The scoring cases form a table that runs through one parameterized body, while frame
 * rounding, the collar mask, refused input and the hashing of segments have tests of their own.
 * The solver is first given matrices small enough to solve by eye, then sixty random ones. Their
 * totals are compared with SciPy's, which come from a single Python run that is fed all the
 * matrices at once, so that last test needs python3 with numpy and scipy installed.
 */
#include "Diarizer/Offline/Clustering/PythonReference.h"
#include "Kestrune/Diarizer/DiarizationDER.h"
#include "Kestrune/Diarizer/Hungarian.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <limits>
#include <random>
#include <sstream>
#include <stdexcept>
#include <unordered_set>

namespace kestrune {
namespace {

using Mapping = std::map<std::string, std::string>;

// One scored timeline. Segment times, step and collar are all in seconds, and the name becomes
// part of the test's name, so it must be unique and made of letters, digits or underscores.
struct DERCase {
    const char* name;
    std::vector<DERSpeakerSegment> ref;
    std::vector<DERSpeakerSegment> hyp;
    double step;
    double collar;
    // Filled in the order der, confusion, falseAlarm, miss, totalRefSpeech, mapping. The errors
    // are seconds, and der is their sum over totalRefSpeech: NoOverlapNoMapping gives (0 + 1 + 2)
    // / 2 = 1.5. With no reference speech der is 0 even when there is false alarm. The mapping
    // goes from hypothesis label to reference label.
    DERResult expected;
};

class DiarizationDERCaseTests : public testing::TestWithParam<DERCase> {};

TEST_P(DiarizationDERCaseTests, Scores) {
    const DERCase& c = GetParam();
    const DERResult result = DiarizationDER::compute(c.ref, c.hyp, c.step, c.collar);
    EXPECT_DOUBLE_EQ(result.der, c.expected.der);
    EXPECT_DOUBLE_EQ(result.confusion, c.expected.confusion);
    EXPECT_DOUBLE_EQ(result.falseAlarm, c.expected.falseAlarm);
    EXPECT_DOUBLE_EQ(result.miss, c.expected.miss);
    EXPECT_DOUBLE_EQ(result.totalRefSpeech, c.expected.totalRefSpeech);
    EXPECT_EQ(result.mapping, c.expected.mapping);
}

// In the collar case, the 12 frames lose 3 and 4 around 2 s and 11 before 6 s. Reference frames 5
// to 10 remain, which is 3 s, and frames 0 to 2 are false alarm, which is 1.5 s, hence a der of
// 0.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, DiarizationDERCaseTests,
    testing::Values(
        DERCase{"PerfectMatch",
                {{"A", 0, 10}},
                {{"spk1", 0, 10}},
                0.5,
                0,
                {0, 0, 0, 0, 10, {{"spk1", "A"}}}},
        DERCase{
            "EmptyHypothesisMissesEverything", {{"A", 0, 10}}, {}, 0.5, 0, {1, 0, 0, 10, 10, {}}},
        DERCase{"EmptyReferenceIsAllFalseAlarm", {}, {{"x", 1, 3}}, 0.5, 0, {0, 0, 2, 0, 0, {}}},
        DERCase{"BothEmpty", {}, {}, 0.5, 0, {}},
        // spk2 overlaps A for 4 frames, spk1 for 2: spk2 is mapped, and the
        // frames only spk1 covers are confusion.
        DERCase{"TwoHypothesisSpeakersShareOneTurn",
                {{"A", 0, 3}},
                {{"spk1", 0, 1}, {"spk2", 1, 3}},
                0.5,
                0,
                {1.0 / 3.0, 1, 0, 0, 3, {{"spk2", "A"}}}},
        // Equal overlap: the first hypothesis label wins.
        DERCase{"EqualOverlapGoesToTheFirstLabel",
                {{"A", 0, 2}},
                {{"s1", 0, 1}, {"s2", 1, 2}},
                0.5,
                0,
                {0.5, 1, 0, 0, 2, {{"s1", "A"}}}},
        DERCase{"NoOverlapNoMapping", {{"A", 0, 2}}, {{"x", 5, 6}}, 0.5, 0, {1.5, 0, 1, 2, 2, {}}},
        // Two reference speakers at once, one hypothesis speaker: a miss per
        // frame and no confusion.
        DERCase{"OverlappedReferenceSpeech",
                {{"A", 0, 2}, {"B", 0, 2}},
                {{"h", 0, 2}},
                0.5,
                0,
                {0.5, 0, 0, 2, 4, {{"h", "A"}}}},
        // A boundary at 2 s with a 1 s collar leaves frames 3 and 4 out.
        DERCase{"CollarAroundReferenceBoundaries",
                {{"A", 2, 6}},
                {{"h", 0, 6}},
                0.5,
                1,
                {0.5, 0, 1.5, 0, 3, {{"h", "A"}}}},
        // start = end marks nothing but lengthens the timeline.
        DERCase{"EmptyTurnOnlyLengthens",
                {{"A", 0, 1}, {"A", 5, 5}},
                {{"h", 4, 5}},
                0.5,
                0,
                {2.0, 0, 1, 1, 1, {}}}),
    [](const testing::TestParamInfo<DERCase>& info) { return info.param.name; });

// Counted in steps, 1.25 to 2.25 is 2.5 to 4.5. Both halves go down, to 2 and 4, so the turn keeps
// its length of two frames. 1.3 to 2.3 is 2.6 to 4.6, which becomes 3 to 5 with the end left out.
TEST(DiarizationDERTests, TurnsCoverTheirNearestFramesWithTiesRoundingDown) {
    // Step 0.5: 1.0-2.0 and 1.25-2.25 cover frames 2 and 3; 1.3-2.3 frames 3 and 4.
    for (const auto& [start, end, first] :
         {std::tuple{1.0, 2.0, 2}, std::tuple{1.25, 2.25, 2}, std::tuple{1.3, 2.3, 3}}) {
        // Against a reference of frames [first, first + 2) nothing is wrong.
        const DERResult result = DiarizationDER::compute({{"A", first * 0.5, first * 0.5 + 1.0}},
                                                         {{"h", start, end}}, 0.5, 0);
        EXPECT_EQ(result.der, 0) << start;
        // An empty reference would also give a der of 0, so this makes sure the two reference
        // frames were really counted.
        EXPECT_EQ(result.totalRefSpeech, 1.0);
    }
    // True marks a frame that is scored. The collar is the full width, half on each side: 1 s
    // around the boundary at 2 s spans 1.5 to 2.5 s, which is frames 3 and 4. The boundary at 6 s
    // lies past the 8 frames and changes nothing.
    EXPECT_EQ(DiarizationDER::collarMask({{"A", 2, 6}}, 8, 0.5, 1.0),
              (std::vector<bool>{true, true, true, false, false, true, true, true}));
    EXPECT_EQ(DiarizationDER::collarMask({{"A", 2, 6}}, 4, 0.5, 0.0), std::vector<bool>(4, true));
}

TEST(DiarizationDERTests, RefusesBadStepsCollarsAndTimes) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double infinity = std::numeric_limits<double>::infinity();
    const std::vector<DERSpeakerSegment> ref{{"A", 0, 1}};
    // NaN needs its own entries because it compares false with every number, so a plain test for
    // step <= 0 would let it through.
    for (const auto& [step, collar] :
         {std::pair{0.0, 0.0}, std::pair{-0.1, 0.0}, std::pair{nan, 0.0}, std::pair{0.1, -0.25},
          std::pair{0.1, nan}}) {
        EXPECT_THROW(DiarizationDER::compute(ref, ref, step, collar), std::invalid_argument)
            << step << " " << collar;
    }
    EXPECT_THROW(DiarizationDER::compute({{"A", 0, infinity}}, ref, 0.1, 0), std::invalid_argument);
    EXPECT_THROW(DiarizationDER::compute(ref, {{"h", nan, 1}}, 0.1, 0), std::invalid_argument);
    // This end time is finite, but divided by the step it exceeds any integer frame count.
    EXPECT_THROW(DiarizationDER::compute(ref, {{"h", 0, 1e300}}, 0.1, 0), std::invalid_argument);
}

TEST(DiarizationDERTests, SegmentsHashAndCompareOverAllFields) {
    // The two equal turns must hash alike and compare equal to fold into one entry. A different
    // end or speaker keeps a turn apart, so four initializers leave three.
    const std::unordered_set<DERSpeakerSegment> set{
        {"A", 0, 1}, {"A", 0, 1}, {"A", 0, 2}, {"B", 0, 1}};
    EXPECT_EQ(set.size(), 3u);
}

TEST(HungarianTests, SolvesSmallMatricesWithTiesToTheLowestColumn) {
    EXPECT_TRUE(Hungarian::solve({}, 0).empty());
    // Costs are stored row by row, and the result holds the column chosen for each row. Here that
    // is 1 + 2 + 2 = 5, with row 0 in column 1, row 1 in column 0 and row 2 in column 2.
    EXPECT_EQ(Hungarian::solve({4, 1, 3, 2, 0, 5, 3, 2, 2}, 3), (std::vector<int>{1, 0, 2}));
    EXPECT_EQ(Hungarian::solve({0, 0, 0, 0}, 2), (std::vector<int>{0, 1}));
}

// Only total costs are compared, not assignments: several assignments can share the lowest cost,
// and the two solvers may settle on different ones.
TEST(HungarianTests, TotalCostMatchesScipyOnRandomMatrices) {
    std::mt19937 random(103);
    std::uniform_int_distribution<int> sizes(1, 12);
    std::uniform_int_distribution<std::int64_t> costs(0, 50);
    std::ostringstream input;
    std::vector<std::int64_t> totals;
    const int matrices = 60;
    for (int m = 0; m < matrices; ++m) {
        const int n = sizes(random);
        std::vector<std::int64_t> cost(std::size_t(n * n));
        for (std::int64_t& value : cost) {
            value = costs(random);
        }
        const std::vector<int> assignment = Hungarian::solve(cost, n);
        std::vector<bool> taken(std::size_t(n), false);
        std::int64_t total = 0;
        for (int row = 0; row < n; ++row) {
            const int column = assignment[std::size_t(row)];
            ASSERT_GE(column, 0);
            // No column may serve two rows; otherwise the total could fall below that of any valid
            // assignment.
            ASSERT_FALSE(taken[std::size_t(column)]);
            taken[std::size_t(column)] = true;
            total += cost[std::size_t(row * n + column)];
        }
        totals.push_back(total);
        // One line per matrix, the size first and then its n * n costs, which is what the script
        // splits and reshapes. Printing one total per line keeps the answers in the same order as
        // totals.
        input << n;
        for (const std::int64_t value : cost) {
            input << ' ' << value;
        }
        input << '\n';
    }
    const std::string script = R"(
import sys
import numpy as np
from scipy.optimize import linear_sum_assignment
for line in sys.stdin:
    values = [int(v) for v in line.split()]
    n = values[0]
    cost = np.array(values[1:], dtype=np.int64).reshape(n, n)
    rows, cols = linear_sum_assignment(cost)
    print(int(cost[rows, cols].sum()))
)";
    const std::optional<std::string> output = test::runPythonReference(script, input.str());
    // Must stop the test here, since the next line dereferences the optional.
    ASSERT_TRUE(output.has_value()) << "python3 with numpy and scipy is needed";
    std::istringstream lines(*output);
    for (int m = 0; m < matrices; ++m) {
        // Costs start at 0, so no real total is negative. If the output runs out of lines, the
        // value stays -1 and the comparison fails.
        std::int64_t expected = -1;
        lines >> expected;
        EXPECT_EQ(totals[std::size_t(m)], expected) << "matrix " << m;
    }
}

} // namespace
} // namespace kestrune
