#pragma once

// The BLAS routines the package uses, taken from OpenBLAS on first use.
// Only the declarations of <cblas.h> are used here: nothing links OpenBLAS,
// so a program that never multiplies a matrix never loads it (nor its
// worker threads).

#include <cblas.h>

namespace kestrune {

struct BlasLibrary {
    decltype(&cblas_sgemm) sgemm;
    decltype(&cblas_dgemm) dgemm;
    decltype(&cblas_sgemv) sgemv;
    decltype(&cblas_dgemv) dgemv;
    decltype(&cblas_ddot) ddot;
    decltype(&cblas_dnrm2) dnrm2;
    decltype(&cblas_dscal) dscal;
    decltype(&cblas_scopy) scopy;
    decltype(&cblas_dcopy) dcopy;

    // Loaded once per process, on the first call. Throws LoadableModuleError
    // when OpenBLAS is not installed.
    static const BlasLibrary& shared();
};

} // namespace kestrune
