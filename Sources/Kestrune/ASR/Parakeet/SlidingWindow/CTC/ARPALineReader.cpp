/*
 * Splits a file into trimmed lines through one buffer that is refilled in chunks. nextLine looks
 * for a line feed from searched_ on and calls readChunk until it finds one or the file ends, then
 * moves start_ past the line.
 */
#include "ARPALineReader.h"

#include "Kestrune/Shared/Text/UnicodeText.h"

#include <algorithm>
#include <string_view>

namespace kestrune {

namespace {

bool isAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(),
                       [](char c) { return static_cast<unsigned char>(c) < 0x80; });
}

bool isAsciiWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f';
}

} // namespace

std::optional<ARPALineReader> ARPALineReader::open(const std::filesystem::path& file) {
    std::unique_ptr<std::FILE, FileClose> handle(std::fopen(file.c_str(), "rb"));
    if (!handle) {
        return std::nullopt;
    }
    return ARPALineReader(std::move(handle));
}

ARPALineReader::ARPALineReader(std::unique_ptr<std::FILE, FileClose> file)
    : file_(std::move(file)) {}

void ARPALineReader::readChunk() {
    // Drop what was handed out before growing the buffer.
    if (start_ > 0) {
        buffer_.erase(buffer_.begin(), buffer_.begin() + static_cast<std::ptrdiff_t>(start_));
        // searched_ is never below start_ here, so this cannot wrap around.
        searched_ -= start_;
        start_ = 0;
    }
    const std::size_t oldSize = buffer_.size();
    buffer_.resize(oldSize + chunkSize);
    const std::size_t read = std::fread(buffer_.data() + oldSize, 1, chunkSize, file_.get());
    buffer_.resize(oldSize + read);
    // A short read is not yet the end; only an empty one is, and a read error that yields nothing
    // ends the file the same way.
    if (read == 0) {
        eof_ = true;
    }
}

std::optional<std::string_view> ARPALineReader::nextLine() {
    if (invalid_) {
        return std::nullopt;
    }
    std::optional<std::size_t> lineFeed;
    while (!lineFeed) {
        const auto begin = buffer_.begin() + static_cast<std::ptrdiff_t>(searched_);
        const auto found = std::find(begin, buffer_.end(), '\n');
        if (found != buffer_.end()) {
            lineFeed = static_cast<std::size_t>(found - buffer_.begin());
            break;
        }
        // The bytes seen so far hold no line feed, so the next round scans just the new chunk.
        searched_ = buffer_.size();
        if (eof_) {
            break;
        }
        readChunk();
    }
    if (!lineFeed && start_ == buffer_.size()) {
        return std::nullopt;
    }
    // Without a line feed, the line is the rest of the file.
    const std::size_t end = lineFeed.value_or(buffer_.size());
    std::string_view line(buffer_.data() + start_, end - start_);
    // Without a line feed, end + 1 would lie past the buffer, hence the limit.
    start_ = std::min(end + 1, buffer_.size());
    searched_ = start_;

    if (!isAscii(line)) {
        const std::string text(line);
        // Text that comes back changed was not valid UTF-8.
        if (UnicodeText::wellFormedUtf8(text) != text) {
            invalid_ = true;
            return std::nullopt;
        }
        // Kept in a member, since the returned view must outlive this call.
        trimmed_ = UnicodeText::trimmed(text, &UnicodeText::isWhitespaceOrNewline);
        return trimmed_;
    }
    while (!line.empty() && isAsciiWhitespace(line.front())) {
        line.remove_prefix(1);
    }
    while (!line.empty() && isAsciiWhitespace(line.back())) {
        line.remove_suffix(1);
    }
    return line;
}

} // namespace kestrune
