#pragma once

// Writers of the pinyin dictionary files ("pinyin_single.bin",
// "pinyin_phrases.bin") for tests: little-endian records of a key and a
// count byte followed by byte-length-prefixed UTF-8 readings.

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace kestrune::test {

using PinyinDictBytes = std::vector<std::uint8_t>;
using PinyinReadings = std::vector<std::string>;

inline void appendPinyinReadings(PinyinDictBytes& bytes, const PinyinReadings& readings) {
    bytes.push_back(static_cast<std::uint8_t>(readings.size()));
    for (const std::string& reading : readings) {
        bytes.push_back(static_cast<std::uint8_t>(reading.size()));
        bytes.insert(bytes.end(), reading.begin(), reading.end());
    }
}

// A record of the single-character file: a 32-bit scalar, then readings.
inline void appendPinyinSingle(PinyinDictBytes& bytes, std::uint32_t scalar,
                               const PinyinReadings& readings) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(scalar >> shift));
    }
    appendPinyinReadings(bytes, readings);
}

// A record of the phrase file: a 16-bit-length UTF-8 phrase, then readings.
inline void appendPinyinPhrase(PinyinDictBytes& bytes, const std::string& phrase,
                               const PinyinReadings& readings) {
    bytes.push_back(static_cast<std::uint8_t>(phrase.size()));
    bytes.push_back(static_cast<std::uint8_t>(phrase.size() >> 8));
    bytes.insert(bytes.end(), phrase.begin(), phrase.end());
    appendPinyinReadings(bytes, readings);
}

// Writes the bytes to the file, creating its folder; returns the path.
inline std::filesystem::path writeBinaryFile(const std::filesystem::path& file,
                                             const std::vector<std::uint8_t>& bytes) {
    std::filesystem::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()),
               static_cast<std::streamsize>(bytes.size()));
    return file;
}

} // namespace kestrune::test
