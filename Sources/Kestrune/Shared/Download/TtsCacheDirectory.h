#pragma once

#include <filesystem>

namespace kestrune::TtsCacheDirectory {

// The root of every speech-synthesis and grapheme-to-phoneme asset folder:
// "kestrune" in the user's cache folder ($XDG_CACHE_HOME, else ~/.cache).
// Creates it, with any missing parents, when nothing is at that path;
// anything already there (even a file) is accepted as it is. Throws
// std::filesystem::filesystem_error when the folder cannot be created.
std::filesystem::path ensure();

} // namespace kestrune::TtsCacheDirectory
