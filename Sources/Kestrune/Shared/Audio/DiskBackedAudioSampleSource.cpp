/*
 * Reads samples straight from a memory-mapped float file, with the count fixed when the source is
 * made.
 */
#include "DiskBackedAudioSampleSource.h"

#include <bit>
#include <system_error>

namespace kestrune {

static_assert(std::endian::native == std::endian::little,
              "sample files hold little-endian floats, read in place");

// The mapping is declared first, so it is made before the path is moved away, and the count then
// reads its size. A tail shorter than 4 bytes is ignored: 10 bytes hold 2 samples.
DiskBackedAudioSampleSource::DiskBackedAudioSampleSource(std::filesystem::path fileURL)
    : mappedData_(std::make_shared<const MappedFile>(fileURL))
    , fileURL_(std::move(fileURL))
    , sampleCount_(std::int64_t(mappedData_->bytes().size()) / floatStride) {}

void DiskBackedAudioSampleSource::copySamples(float* destination, std::int64_t offset,
                                              std::int64_t count) const {
    const auto* samples = reinterpret_cast<const float*>(mappedData_->bytes().data());
    copyRange(samples, sampleCount_, destination, offset, count);
}

void DiskBackedAudioSampleSource::cleanup() const {
    std::error_code ignored;
    std::filesystem::remove(fileURL_, ignored);
}

} // namespace kestrune
