/*
 * Guards the walk of a hub listing against loops and repeats. Both questions go through one test:
 * paths are reduced to their plain components, compared with the folder listed, and then entered
 * into a set, one for folders and one for files.
 */
#include "HubFolderWalk.h"

#include <string_view>

namespace kestrune {

namespace {

// The path's components joined by single slashes, without empty and "."
// components.
std::string componentsOf(std::string_view path) {
    std::string joined;
    while (!path.empty()) {
        const std::size_t slash = path.find('/');
        const std::string_view component = path.substr(0, slash);
        if (!component.empty() && component != ".") {
            if (!joined.empty()) {
                joined += '/';
            }
            joined += component;
        }
        path = slash == std::string_view::npos ? std::string_view() : path.substr(slash + 1);
    }
    return joined;
}

// Both paths must already be normalized. With "a/b" listed, "a/b/c" passes, while "a/bcd" shares
// the prefix but has no slash at index 3. The size test comes first and keeps that index in range.
bool liesStrictlyBelow(const std::string& folder, const std::string& listed) {
    if (listed.empty()) {
        return !folder.empty();
    }
    return folder.size() > listed.size() + 1 && folder.starts_with(listed) &&
           folder[listed.size()] == '/';
}

// Whether `path` lies strictly below `listed` and is new to `seen`, which
// then holds it.
bool firstBelow(const std::string& listed, const std::string& path, std::set<std::string>& seen) {
    const std::string below = componentsOf(path);
    // The position test runs first, so a path rejected for its place is not recorded and can still
    // be accepted later from the listing of a folder that does hold it.
    return liesStrictlyBelow(below, componentsOf(listed)) && seen.insert(below).second;
}

} // namespace

// Recording the start keeps a listing from leading the walk back into it.
HubFolderWalk::HubFolderWalk(const std::string& start) {
    entered_.insert(componentsOf(start));
}

bool HubFolderWalk::enter(const std::string& listed, const std::string& folder) {
    return firstBelow(listed, folder, entered_);
}

bool HubFolderWalk::take(const std::string& listed, const std::string& file) {
    return firstBelow(listed, file, taken_);
}

} // namespace kestrune
