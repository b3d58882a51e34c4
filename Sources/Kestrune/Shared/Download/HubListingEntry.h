#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrune {

// One entry of a hub folder listing that names a usable place: a relative
// path without ".." components.
struct HubListingEntry {
    enum class Type {
        file,
        directory,
    };

    std::string path;
    Type type = Type::file;
    // The listed byte size, -1 when the entry gives none.
    long long size = -1;
    // The SHA-256 of a file kept in large-file storage, lower-case hex, as
    // the listing's "lfs" object gives it; none for other files.
    std::optional<std::string> sha256;

    // The entries of a listing body, in order. Entries without a string
    // "path" and "type", of another type, or whose path is absolute or
    // climbs with "..", are left out. Throws the JSON parse error, or
    // HuggingFaceDownloadError::invalidResponse when the body is not an
    // array of objects.
    static std::vector<HubListingEntry> parseListing(std::string_view body);

    friend bool operator==(const HubListingEntry&, const HubListingEntry&) = default;
};

} // namespace kestrune
