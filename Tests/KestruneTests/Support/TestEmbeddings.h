#pragma once

#include <cmath>
#include <cstddef>
#include <random>
#include <vector>

// Speaker embeddings for tests, with known distances between them.
namespace kestrune::test::TestEmbeddings {

// cos(angle) along axis `first` plus sin(angle) along axis `second`: unit
// length, at cosine distance 1 - cos(angle) from the unit vector along
// `first`.
inline std::vector<float> unitAt(std::size_t first, std::size_t second, double angle,
                                 std::size_t size = 256) {
    std::vector<float> vector(size, 0.0f);
    vector[first] = static_cast<float>(std::cos(angle));
    vector[second] += static_cast<float>(std::sin(angle));
    return vector;
}

// The unit vector along `axis`.
inline std::vector<float> axis(std::size_t axis, std::size_t size = 256) {
    return unitAt(axis, axis, 0.0, size);
}

// The vector of `size` values all equal to `value`.
inline std::vector<float> filled(float value, std::size_t size = 256) {
    return std::vector<float>(size, value);
}

// Values drawn uniformly from [-1, 1].
inline std::vector<float> random(std::mt19937& generator, std::size_t size = 256) {
    std::uniform_real_distribution<float> distribution(-1.0f, 1.0f);
    std::vector<float> vector(size);
    for (float& value : vector) {
        value = distribution(generator);
    }
    return vector;
}

} // namespace kestrune::test::TestEmbeddings
