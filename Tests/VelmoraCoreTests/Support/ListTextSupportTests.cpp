/*
 * Pins how ListTextSupport::joined writes zero to four items as English text.
 */
#include "VelmoraCore/Support/ListTextSupport.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(ListTextSupportTests, JoinsItemsAsAnEnglishList) {
    // Two items are joined by "and" without a comma; from three on, a comma also stands before the
    // "and".
    const std::pair<QStringList, QString> cases[] = {
        {{}, ""},
        {{"A"}, "A"},
        {{"A", "B"}, "A and B"},
        {{"A", "B", "C"}, "A, B, and C"},
        {{"A", "B", "C", "D"}, "A, B, C, and D"},
    };
    for (const auto& [items, expected] : cases) {
        EXPECT_EQ(ListTextSupport::joined(items), expected) << expected.toStdString();
    }
}

} // namespace
} // namespace velmora
