#pragma once

#include <cstdint>
#include <filesystem>
#include <vector>

namespace kestrune {

// A Kokoro voice: 510 rows of 256 floats, row r holding the style for a
// phoneme string of r + 1 characters; the first 128 floats of a row are the
// timbre half, the last 128 the prosody half.
//
// On disk a voice is a ".bin" file of exactly those 130560 little-endian
// 32-bit floats, row by row, without a header (522240 bytes).
class KokoroAneVoicePack {
public:
    struct Style {
        // The prosody half of the row, fed as "style_s".
        std::vector<float> styleS;
        // The timbre half, fed as "style_timbre".
        std::vector<float> styleTimbre;
    };

    // Throws KokoroAneError::voicePackMissing when no file is at `file`,
    // KokoroAneError::invalidVoicePack when its size is not a multiple of 4
    // bytes or it does not hold exactly 130560 floats, and the file system's
    // error when it cannot be read.
    static KokoroAneVoicePack load(const std::filesystem::path& file);

    // Throws KokoroAneError::invalidVoicePack unless `storage` holds exactly
    // 130560 floats.
    explicit KokoroAneVoicePack(std::vector<float> storage);

    const std::vector<float>& storage() const noexcept { return storage_; }

    // The style for a phoneme string of `phonemeCount` characters; counts
    // below 1 take the first row, counts above 510 the last.
    Style slice(std::int64_t phonemeCount) const;

    friend bool operator==(const KokoroAneVoicePack&, const KokoroAneVoicePack&) = default;

private:
    std::vector<float> storage_;
};

} // namespace kestrune
