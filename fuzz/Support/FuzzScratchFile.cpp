/*
 * Creates a uniquely named temporary folder, keeps one file in it that is replaced for each input,
 * and deletes the folder at the end.
 */
#include "FuzzScratchFile.h"

#include <cstdlib>
#include <fstream>
#include <stdexcept>
#include <vector>

namespace {

std::filesystem::path privateFolder() {
    // mkdtemp replaces the X's in place, so it needs a writable, null-terminated copy of the
    // pattern.
    std::string pattern = (std::filesystem::temp_directory_path() / "dantrel-fuzz-XXXXXX").string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    if (mkdtemp(name.data()) == nullptr) {
        throw std::runtime_error("no private folder for the fuzz target's file");
    }
    return name.data();
}

} // namespace

FuzzScratchFile::FuzzScratchFile(const std::string& fileName)
    : folder_(privateFolder()), path_(folder_ / fileName) {}

FuzzScratchFile::~FuzzScratchFile() {
    // The error code keeps remove_all from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(folder_, ignored);
}

void FuzzScratchFile::write(const std::uint8_t* data, std::size_t size) const {
    for (const std::filesystem::directory_entry& entry :
         std::filesystem::directory_iterator(folder_)) {
        // A reader may have left folders as well as files.
        std::filesystem::remove_all(entry.path());
    }
    std::ofstream stream(path_, std::ios::binary | std::ios::trunc);
    stream.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}
