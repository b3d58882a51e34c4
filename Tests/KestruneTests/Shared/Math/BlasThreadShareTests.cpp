#include "Kestrune/Shared/Math/BlasThreadShare.h"
#include "Kestrune/Shared/Modules/SystemLibrary.h"

#include <gtest/gtest.h>

#include <optional>

namespace kestrune {
namespace {

// OpenBLAS's own view of its pool, as every matrix product in the process
// sees it.
struct OpenBlasPool {
    void (*set)(int) = nullptr;
    int (*get)() = nullptr;

    static OpenBlasPool open() {
        const SystemLibrary library("OpenBLAS", {"libopenblas.so.0", "libopenblas.so"});
        return {library.function<void (*)(int)>("openblas_set_num_threads"),
                library.function<int (*)()>("openblas_get_num_threads")};
    }
};

// Shares that overlap divide the pool among all their decoders, and the
// pool has all its threads back once the last one ends, whichever ends
// first.
TEST(BlasThreadShareTest, OverlappingSharesDivideThePoolAndTheLastOneGivesItBack) {
    const OpenBlasPool pool = OpenBlasPool::open();
    pool.set(8);
    ASSERT_EQ(pool.get(), 8) << "this machine's OpenBLAS runs fewer threads";
    std::optional<BlasThreadShare> first(std::in_place, 4);
    EXPECT_EQ(pool.get(), 2);
    std::optional<BlasThreadShare> second(std::in_place, 4);
    EXPECT_EQ(pool.get(), 1);
    first.reset();
    EXPECT_EQ(pool.get(), 2);
    second.reset();
    EXPECT_EQ(pool.get(), 8);
}

} // namespace
} // namespace kestrune
