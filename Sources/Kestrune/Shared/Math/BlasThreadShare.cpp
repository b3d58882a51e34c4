/*
 * Divides OpenBLAS's process-wide thread count among the decoders of all living shares. Each
 * constructor adds its decoders to a common total and each destructor takes them off, resetting
 * the pool's count both times under one mutex. With 16 threads, a share of 4 decoders sets 4; a
 * second share of 4 sets 2; when one ends the count returns to 4, and after the last to 16.
 */
#include "BlasThreadShare.h"

#include "Kestrune/Shared/Modules/SystemLibrary.h"

#include <algorithm>
#include <mutex>
#include <optional>

namespace kestrune {
namespace {

struct OpenBlasThreads {
    void (*set)(int) = nullptr;
    int (*get)() = nullptr;
};

// OpenBLAS's own thread controls, or nothing when the library is missing or
// is another BLAS.
std::optional<OpenBlasThreads> openBlasThreads() {
    // The outcome is kept for the whole process, a failure included, so a share's constructor and
    // destructor agree on whether there is anything to adjust.
    static const std::optional<OpenBlasThreads> controls = []() -> std::optional<OpenBlasThreads> {
        try {
            const SystemLibrary library("OpenBLAS", {"libopenblas.so.0", "libopenblas.so"});
            return OpenBlasThreads{library.function<void (*)(int)>("openblas_set_num_threads"),
                                   library.function<int (*)()>("openblas_get_num_threads")};
        } catch (...) {
            return std::nullopt;
        }
    }();
    return controls;
}

std::mutex shareMutex;
int activeDecoders = 0;
int poolThreads = 0;

} // namespace

// Integer division rounds down: 8 threads for 3 decoders give 2 each, 4 for 8 give 0, raised to 1.
// A decoder count below 1 is taken as 1.
int BlasThreadShare::threadsPerDecoder(int poolThreadCount, int decoders) {
    return std::max(1, poolThreadCount / std::max(1, decoders));
}

BlasThreadShare::BlasThreadShare(int decoders) : decoders_(std::max(1, decoders)) {
    const std::optional<OpenBlasThreads> threads = openBlasThreads();
    if (!threads) {
        return;
    }
    const std::lock_guard lock(shareMutex);
    // The pool's own count is read only when no share is active; later it would be the already
    // divided number.
    if (activeDecoders == 0) {
        poolThreads = threads->get();
    }
    activeDecoders += decoders_;
    threads->set(threadsPerDecoder(poolThreads, activeDecoders));
}

BlasThreadShare::~BlasThreadShare() {
    const std::optional<OpenBlasThreads> threads = openBlasThreads();
    if (!threads) {
        return;
    }
    const std::lock_guard lock(shareMutex);
    activeDecoders -= decoders_;
    threads->set(activeDecoders == 0 ? poolThreads
                                     : threadsPerDecoder(poolThreads, activeDecoders));
}

} // namespace kestrune
