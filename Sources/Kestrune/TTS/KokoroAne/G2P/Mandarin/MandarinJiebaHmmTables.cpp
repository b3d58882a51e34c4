/*
 * Converts the HMM's three tables between little-endian bytes and arrays of double, with the
 * emissions in a map keyed by character. Loading reads the files and hands their bytes to the span
 * constructor, which checks each table's size before reading from it and throws LoadError on a
 * mismatch, so no half-filled object results. Encoding runs the other way and writes the layout
 * that constructor accepts.
 */
#include "MandarinJiebaHmmTables.h"

#include "Kestrune/Shared/Text/UnicodeText.h"
#include "MandarinAssetFile.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <iterator>
#include <utility>

namespace kestrune {
namespace {

constexpr std::size_t startSize = 16;
constexpr std::size_t transSize = 64;
// A 4-byte scalar followed by four 4-byte floats, one per state.
constexpr std::size_t recordSize = 20;

// Building the value from single bytes makes it independent of the host's byte order and
// alignment: 01 4E 00 00 gives 0x4E01. Each byte is widened before its shift, since a promoted int
// could not hold a high byte shifted by 24. The caller guarantees that four bytes exist at the
// offset.
std::uint32_t readUInt32(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<std::uint32_t>(bytes[offset]) |
           static_cast<std::uint32_t>(bytes[offset + 1]) << 8 |
           static_cast<std::uint32_t>(bytes[offset + 2]) << 16 |
           static_cast<std::uint32_t>(bytes[offset + 3]) << 24;
}

double readFloat(std::span<const std::uint8_t> bytes, std::size_t offset) {
    return static_cast<double>(std::bit_cast<float>(readUInt32(bytes, offset)));
}

void appendUInt32(std::vector<std::uint8_t>& bytes, std::uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) {
        bytes.push_back(static_cast<std::uint8_t>(value >> shift));
    }
}

// Narrowing loses nothing for a finite value that readFloat produced; a double from elsewhere is
// rounded to the nearest float.
void appendFloat(std::vector<std::uint8_t>& bytes, double value) {
    appendUInt32(bytes, std::bit_cast<std::uint32_t>(static_cast<float>(value)));
}

// Eight digits hold the largest 32-bit value. to_chars writes neither padding nor a terminator, so
// the length comes from result.ptr.
std::string lowerHex(std::uint32_t value) {
    char digits[8];
    const auto result = std::to_chars(std::begin(digits), std::end(digits), value, 16);
    return std::string(digits, result.ptr);
}

// Surrogates have no UTF-8 form, so this test has to precede turning a scalar into a map key.
bool isScalarValue(std::uint32_t value) {
    return value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF);
}

} // namespace

MandarinJiebaHmmTables::LoadError::LoadError(Case errorCase, std::string name,
                                             std::int64_t expected, std::int64_t actual,
                                             const std::string& description)
    : std::runtime_error(description)
    , case_(errorCase)
    , name_(std::move(name))
    , expected_(expected)
    , actual_(actual) {}

MandarinJiebaHmmTables::LoadError::~LoadError() = default;

// The sizes are meaningful for wrongSize only and are 0 here; callers put the detail into the
// name, as in "emit codepoint U+d800".
MandarinJiebaHmmTables::LoadError
MandarinJiebaHmmTables::LoadError::truncated(const std::string& name) {
    return {Case::truncated, name, 0, 0, "Jieba HMM table " + name + " is truncated"};
}

MandarinJiebaHmmTables::LoadError
MandarinJiebaHmmTables::LoadError::wrongSize(const std::string& name, std::int64_t expected,
                                             std::int64_t actual) {
    return {Case::wrongSize, name, expected, actual,
            "Jieba HMM table " + name + " has size " + std::to_string(actual) +
                " bytes, expected " + std::to_string(expected)};
}

// Takes the values as they are; the checks belong to the constructor that reads bytes.
MandarinJiebaHmmTables::MandarinJiebaHmmTables(Row start, std::array<Row, 4> trans, Emissions emit)
    : start_(start), trans_(trans), emit_(std::move(emit)) {}

MandarinJiebaHmmTables::MandarinJiebaHmmTables(std::span<const std::uint8_t> startData,
                                               std::span<const std::uint8_t> transData,
                                               std::span<const std::uint8_t> emitData)
    : start_{}, trans_{} {
    if (startData.size() != startSize) {
        throw LoadError::wrongSize("start", startSize, static_cast<std::int64_t>(startData.size()));
    }
    for (std::size_t state = 0; state < 4; ++state) {
        start_[state] = readFloat(startData, 4 * state);
    }
    if (transData.size() != transSize) {
        throw LoadError::wrongSize("trans", transSize, static_cast<std::int64_t>(transData.size()));
    }
    for (std::size_t from = 0; from < 4; ++from) {
        for (std::size_t to = 0; to < 4; ++to) {
            // Rows are 16 bytes long, so the entry from state 2 to state 3 starts at 16 * 2 + 4 *
            // 3 = 44.
            trans_[from][to] = readFloat(transData, 16 * from + 4 * to);
        }
    }
    // Ensures that every record read below is complete. Empty data passes and leaves no emissions,
    // which makes every character unknown to the segmenter.
    if (emitData.size() % recordSize != 0) {
        throw LoadError::truncated("emit (size not a multiple of " + std::to_string(recordSize) +
                                   ")");
    }
    emit_.reserve(emitData.size() / recordSize);
    for (std::size_t offset = 0; offset < emitData.size(); offset += recordSize) {
        const std::uint32_t scalar = readUInt32(emitData, offset);
        if (!isScalarValue(scalar)) {
            throw LoadError::truncated("emit codepoint U+" + lowerHex(scalar));
        }
        Row row{};
        for (std::size_t state = 0; state < 4; ++state) {
            // Skips the scalar: in the record at offset 20, state 3 occupies bytes 36 to 39, the
            // last of that record.
            row[state] = readFloat(emitData, offset + 4 + 4 * state);
        }
        emit_.insert_or_assign(UnicodeText::utf8(static_cast<char32_t>(scalar)), row);
    }
}

// All three files are read before any is checked, so an unreadable emission file is reported ahead
// of a start file of the wrong size. The constructor copies the values out, so the byte vectors
// may end with this call.
MandarinJiebaHmmTables MandarinJiebaHmmTables::load(const std::filesystem::path& directory) {
    const std::vector<std::uint8_t> start = MandarinAssetFile::readBytes(directory / startFileName);
    const std::vector<std::uint8_t> trans = MandarinAssetFile::readBytes(directory / transFileName);
    const std::vector<std::uint8_t> emit = MandarinAssetFile::readBytes(directory / emitFileName);
    return MandarinJiebaHmmTables(start, trans, emit);
}

MandarinJiebaHmmTables::Encoded MandarinJiebaHmmTables::encoded() const {
    Encoded encoded;
    for (const double value : start_) {
        appendFloat(encoded.start, value);
    }
    for (const Row& row : trans_) {
        for (const double value : row) {
            appendFloat(encoded.trans, value);
        }
    }
    // Pointers avoid copying the rows and stay valid because emit_ does not change during the
    // call.
    std::vector<std::pair<std::uint32_t, const Row*>> records;
    records.reserve(emit_.size());
    for (const auto& [character, row] : emit_) {
        const std::u32string scalars = UnicodeText::scalars(character);
        records.emplace_back(scalars.empty() ? 0 : static_cast<std::uint32_t>(scalars.front()),
                             &row);
    }
    // The map's iteration order is unspecified; sorting by scalar gives the records a defined
    // order.
    std::ranges::stable_sort(records, {}, &std::pair<std::uint32_t, const Row*>::first);
    encoded.emit.reserve(records.size() * recordSize);
    for (const auto& [scalar, row] : records) {
        appendUInt32(encoded.emit, scalar);
        for (const double value : *row) {
            appendFloat(encoded.emit, value);
        }
    }
    return encoded;
}

} // namespace kestrune
