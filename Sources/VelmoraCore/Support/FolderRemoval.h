#pragma once

#include <filesystem>

// Removing a folder with everything in it.
namespace velmora::FolderRemoval {

// Removes every entry below the folder that can be removed, and the folder
// when it is then empty, going on past entries that cannot go (unlike
// std::filesystem::remove_all, which stops at the first). Links are removed,
// never followed. Whether nothing is left at the path.
bool removeAllThatCanGo(const std::filesystem::path& folder);

} // namespace velmora::FolderRemoval
