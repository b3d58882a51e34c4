/*
 * Gathers what a child process needs to run this program from another folder. The constructor
 * creates the folder, finds the running executable through /proc/self/exe and the libraries
 * through /proc/self/maps, and hands each file to place(), which links or copies it. Only
 * libraries already mapped when the constructor runs are found.
 */
#include "ReadableProgramCopy.h"

#include <fstream>
#include <set>
#include <string>
#include <string_view>
#include <system_error>

namespace dantrel::test {
namespace {

namespace fs = std::filesystem;

constexpr fs::perms readableByEveryone =
    fs::perms::group_read | fs::perms::group_exec | fs::perms::others_read | fs::perms::others_exec;

// Accepts both "libx.so" and versioned names such as "libx.so.6", but not "x.sock".
bool isSharedLibrary(const fs::path& file) {
    const std::string name = file.filename().string();
    return name.ends_with(".so") || name.find(".so.") != std::string::npos;
}

// The system's own libraries every user may read already.
bool isInSystemFolder(const fs::path& file) {
    for (const std::string_view folder : {"/usr/", "/lib/", "/lib64/", "/lib32/", "/opt/"}) {
        if (file.string().starts_with(folder)) {
            return true;
        }
    }
    return false;
}

// The shared libraries mapped into this process from outside the system's
// folders.
std::set<fs::path> ownLibraries() {
    std::set<fs::path> libraries;
    std::ifstream maps("/proc/self/maps");
    std::string line;
    while (std::getline(maps, line)) {
        // The path is the last field of a maps line and starts with a slash after padding.
        // Anonymous mappings and entries such as [heap] have none and are skipped.
        const std::size_t slash = line.find(" /");
        if (slash == std::string::npos) {
            continue;
        }
        const fs::path file = line.substr(slash + 1);
        if (isSharedLibrary(file) && !isInSystemFolder(file)) {
            // A library is mapped in several segments, one line each; the set keeps it once.
            libraries.insert(file);
        }
    }
    return libraries;
}

void place(const fs::path& source, const fs::path& target) {
    std::error_code linkError;
    fs::create_hard_link(source, target, linkError);
    if (linkError) {
        fs::copy_file(source, target, fs::copy_options::overwrite_existing);
    }
    // A link shares the original's modes, which only ever gain these.
    fs::permissions(target, readableByEveryone, fs::perm_options::add);
}

} // namespace

ReadableProgramCopy::ReadableProgramCopy(const fs::path& folder) : libraryFolder_(folder / "lib") {
    // This also creates the caller's folder when it is missing, so it must come before the
    // permissions are set.
    fs::create_directories(libraryFolder_);
    fs::permissions(folder, readableByEveryone, fs::perm_options::add);
    fs::permissions(libraryFolder_, readableByEveryone, fs::perm_options::add);
    const fs::path running = fs::read_symlink("/proc/self/exe");
    program_ = folder / running.filename();
    place(running, program_);
    for (const fs::path& library : ownLibraries()) {
        place(library, libraryFolder_ / library.filename());
    }
}

} // namespace dantrel::test
