#pragma once

#include <cstdio>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// Reads a text file line by line, 65,536 bytes at a time, so the file is
// never held whole. Lines end at a line feed; the last one may lack it.
// Each line comes back trimmed of white space and newlines at both ends
// (so CR LF ends read like LF). Closing happens when the reader goes.
class ARPALineReader {
public:
    static constexpr std::size_t chunkSize = 65536;

    // Nothing when the file cannot be opened for reading.
    static std::optional<ARPALineReader> open(const std::filesystem::path& file);

    // The next line, or nothing at the end of the file and from the first
    // line that is not valid UTF-8 on. The text stays valid until the next
    // call.
    std::optional<std::string_view> nextLine();

private:
    struct FileClose {
        void operator()(std::FILE* file) const { std::fclose(file); }
    };

    explicit ARPALineReader(std::unique_ptr<std::FILE, FileClose> file);

    // Appends up to one chunk to the buffer; an empty read sets eof_.
    void readChunk();

    std::unique_ptr<std::FILE, FileClose> file_;
    // Bytes read and not yet returned are buffer_[start_, end).
    std::vector<char> buffer_;
    std::size_t start_ = 0;
    // Where the search for the next line feed goes on.
    std::size_t searched_ = 0;
    bool eof_ = false;
    bool invalid_ = false;
    // The last line, when it needed trimming beyond ASCII.
    std::string trimmed_;
};

} // namespace kestrune
