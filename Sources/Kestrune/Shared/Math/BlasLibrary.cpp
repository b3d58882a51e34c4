/*
 * Looks up the OpenBLAS routines by name at run time and keeps their addresses in one table for
 * the whole process.
 */
#include "BlasLibrary.h"

#include "Kestrune/Shared/Modules/SystemLibrary.h"

namespace kestrune {
namespace {

// The values fill BlasLibrary by position, so their order must follow its fields. decltype only
// takes each routine's type from the header and creates no link dependency.
BlasLibrary loadOpenBlas() {
    const SystemLibrary library("OpenBLAS", {"libopenblas.so.0", "libopenblas.so"});
    return BlasLibrary{
        library.function<decltype(&cblas_sgemm)>("cblas_sgemm"),
        library.function<decltype(&cblas_dgemm)>("cblas_dgemm"),
        library.function<decltype(&cblas_sgemv)>("cblas_sgemv"),
        library.function<decltype(&cblas_dgemv)>("cblas_dgemv"),
        library.function<decltype(&cblas_ddot)>("cblas_ddot"),
        library.function<decltype(&cblas_dnrm2)>("cblas_dnrm2"),
        library.function<decltype(&cblas_dscal)>("cblas_dscal"),
        library.function<decltype(&cblas_scopy)>("cblas_scopy"),
        library.function<decltype(&cblas_dcopy)>("cblas_dcopy"),
    };
}

} // namespace

// The static's initialisation is thread-safe. If loading throws, the static stays uninitialised
// and the next call tries again.
const BlasLibrary& BlasLibrary::shared() {
    // Never destroyed: worker threads may still call it while statics go.
    static const BlasLibrary* const library = new BlasLibrary(loadOpenBlas());
    return *library;
}

} // namespace kestrune
