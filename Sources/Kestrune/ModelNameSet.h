#pragma once

#include <functional>
#include <initializer_list>
#include <set>
#include <string>
#include <string_view>

namespace kestrune {

// File and bundle names relative to a repository's cache folder. A name
// ending in ".mlmodelc" is a compiled model (a folder); a name may hold "/"
// and then lies in a sub-folder.
using ModelNameSet = std::set<std::string, std::less<>>;

inline ModelNameSet makeModelNameSet(std::initializer_list<std::string_view> names) {
    return ModelNameSet(names.begin(), names.end());
}

} // namespace kestrune
