/*
 * Covers loading a shared library by a list of candidate names, looking up its functions as typed
 * pointers, and the BLAS routines built on an installed library. The C library serves as a known
 * good target, next to a file name that does not exist.
 */
#include "Kestrune/Shared/Math/BlasLibrary.h"
#include "Kestrune/Shared/Modules/LoadableModuleError.h"
#include "Kestrune/Shared/Modules/SystemLibrary.h"

#include <gtest/gtest.h>

#include <string>

namespace kestrune {
namespace {

TEST(SystemLibraryTests, TheFirstLibraryFoundServesItsFunctions) {
    // The first name cannot be loaded, so the search must go on to the second instead of failing.
    const SystemLibrary library("The C library", {"libdoes-not-exist.so.9", "libc.so.6"});
    const auto length = library.function<std::size_t (*)(const char*)>("strlen");
    EXPECT_EQ(length("dantrel"), 7U);
}

TEST(SystemLibraryTests, AMissingLibraryOrFunctionIsAnErrorNamingIt) {
    try {
        const SystemLibrary library("OpenNothing", {"libdoes-not-exist.so.9"});
        FAIL() << "no error";
    } catch (const LoadableModuleError& error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("OpenNothing could not be loaded"), std::string::npos) << message;
        EXPECT_NE(message.find("libdoes-not-exist.so.9"), std::string::npos) << message;
    }
    const SystemLibrary library("The C library", {"libc.so.6"});
    EXPECT_THROW(library.function<void (*)()>("no_such_function_here"), LoadableModuleError);
}

TEST(SystemLibraryTests, BlasRoutinesComeFromTheInstalledLibrary) {
    const BlasLibrary& blas = BlasLibrary::shared();
    // The norm of (3, 4) is the square root of 9 + 16, so 5; the arguments are the length, the
    // data and a stride of 1.
    const double vector[] = {3.0, 4.0};
    EXPECT_DOUBLE_EQ(blas.dnrm2(2, vector, 1), 5.0);
    EXPECT_EQ(&BlasLibrary::shared(), &blas) << "loaded once";
}

} // namespace
} // namespace kestrune
