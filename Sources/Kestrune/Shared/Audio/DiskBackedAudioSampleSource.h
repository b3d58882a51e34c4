#pragma once

#include "AudioSampleSource.h"
#include "MappedFile.h"

#include <filesystem>
#include <memory>

namespace kestrune {

// A sample source over a memory-mapped, headerless file of little-endian
// 32-bit float samples. Copies share the mapping and the file; whoever made
// the source calls cleanup() once, after its last copy.
class DiskBackedAudioSampleSource final : public AudioSampleSource {
public:
    // Maps the file; throws PlatformError when it cannot.
    explicit DiskBackedAudioSampleSource(std::filesystem::path fileURL);

    const std::filesystem::path& fileURL() const { return fileURL_; }
    std::int64_t sampleCount() const override { return sampleCount_; }
    void copySamples(float* destination, std::int64_t offset, std::int64_t count) const override;

    // Removes the file; a removal error is dropped, so a second call does
    // nothing visible. The mapped samples stay readable.
    void cleanup() const;

private:
    static constexpr std::int64_t floatStride = 4;

    std::shared_ptr<const MappedFile> mappedData_;
    std::filesystem::path fileURL_;
    std::int64_t sampleCount_;
};

} // namespace kestrune
