#pragma once

// OpenBLAS keeps one pool of worker threads for the whole process. When
// several decoders multiply matrices at once, each call would spread over
// every core and the calls would take turns with the pool, its threads
// yielding to each other more than they compute. While a BlasThreadShare
// lives, the pool's threads are divided among the decoders that run at
// once (at least one each); when the last share ends, the pool has its
// threads back. A BLAS that is not OpenBLAS is left as it is.

namespace kestrune {

class BlasThreadShare {
public:
    // `decoders`: how many decoders run at once under this share.
    explicit BlasThreadShare(int decoders);
    ~BlasThreadShare();
    BlasThreadShare(const BlasThreadShare&) = delete;
    BlasThreadShare& operator=(const BlasThreadShare&) = delete;

    // The threads each decoder gets: the pool's own count divided among
    // all decoders that share it, at least 1.
    static int threadsPerDecoder(int poolThreads, int decoders);

private:
    int decoders_;
};

} // namespace kestrune
