/*
 * Checks a matrix of float rows that share one width and lie row after row in a single flat
 * buffer. The tests build it from nested vectors or from a shape with an optional fill, then read
 * it both as rows and through values(), so the row views and the flat layout confirm each other.
 */
#include "Kestrune/Diarizer/Offline/Core/FrameMatrix.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace {

using kestrune::FrameMatrix;
using testing::ElementsAre;

TEST(FrameMatrixTests, TheFirstRowSetsTheWidthShorterRowsArePaddedLongerOnesCut) {
    // The first row fixes three columns, so {4} becomes 4, 0, 0, the 8 is dropped and the empty
    // row turns into three zeros.
    const std::vector<std::vector<float>> rows = {{1, 2, 3}, {4}, {5, 6, 7, 8}, {}};
    const FrameMatrix matrix(rows);
    EXPECT_EQ(matrix.size(), 4u);
    EXPECT_EQ(matrix.columns(), 3u);
    EXPECT_THAT(matrix, ElementsAre(ElementsAre(1, 2, 3), ElementsAre(4, 0, 0),
                                    ElementsAre(5, 6, 7), ElementsAre(0, 0, 0)));
    EXPECT_EQ(FrameMatrix({{1, 2, 3}, {4}, {5, 6, 7, 8}, {}}), matrix);
    EXPECT_THAT(matrix.values(), ElementsAre(1, 2, 3, 4, 0, 0, 5, 6, 7, 0, 0, 0));
}

TEST(FrameMatrixTests, RowsAreWritableInPlaceAndIterateInOrder) {
    FrameMatrix matrix(3, 2);
    // Row 1 starts at flat index 1 × 2 = 2, which is where the 7 shows up below.
    matrix[1][0] = 7;
    for (const std::span<float> row : matrix) {
        row[1] = 1;
    }
    EXPECT_THAT(matrix.values(), ElementsAre(0, 1, 7, 1, 0, 1));
    const FrameMatrix& view = matrix;
    EXPECT_EQ(view.end() - view.begin(), 3);
    EXPECT_THAT(view[0], ElementsAre(0, 1));
    EXPECT_EQ(std::count_if(view.begin(), view.end(),
                            [](std::span<const float> row) { return row[0] > 0; }),
              1);
}

TEST(FrameMatrixTests, EmptyShapesStayEmptyAndCompareByContent) {
    EXPECT_TRUE(FrameMatrix().empty());
    EXPECT_TRUE(FrameMatrix(std::vector<std::vector<float>>{}).empty());
    const FrameMatrix noColumns(4, 0);
    EXPECT_EQ(noColumns.size(), 4u);
    EXPECT_THAT(noColumns, ElementsAre(testing::IsEmpty(), testing::IsEmpty(), testing::IsEmpty(),
                                       testing::IsEmpty()));
    // Both hold two zeros, so equality has to look at the shape as well as the values.
    EXPECT_NE(FrameMatrix(2, 1), FrameMatrix(1, 2));
    EXPECT_NE(FrameMatrix(2, 1), FrameMatrix(2, 1, 0.5f));
}

} // namespace
