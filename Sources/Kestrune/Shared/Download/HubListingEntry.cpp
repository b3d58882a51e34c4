/*
 * Turns the JSON body of a hub folder listing into typed entries. A body of the wrong overall
 * shape fails the whole parse, while an item that merely lacks usable fields is dropped and the
 * rest go on. Paths are checked before anything else is read from an item, so callers receive only
 * relative paths that do not climb.
 */
#include "HubListingEntry.h"

#include "HuggingFaceDownloadError.h"
#include "Kestrune/Shared/JsonText.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <nlohmann/json.hpp>

namespace kestrune {

namespace {

// Compares whole components, so a name such as "a..b" passes while "a/../b" is refused, even
// though it would resolve inside the folder.
bool staysInside(const std::string& path) {
    const std::filesystem::path parsed(path);
    if (path.empty() || parsed.is_absolute()) {
        return false;
    }
    for (const auto& component : parsed) {
        if (component == "..") {
            return false;
        }
    }
    return true;
}

// The hub names a large file's SHA-256 its "lfs" object's "oid": 64 hex
// digits, read here in lower case. An oid of any other form gives no hash;
// the size still checks the file.
std::optional<std::string> largeFileSha256(const nlohmann::json& item) {
    const auto lfs = item.find("lfs");
    if (lfs == item.end() || !lfs->is_object()) {
        return std::nullopt;
    }
    const auto oid = lfs->find("oid");
    if (oid == lfs->end() || !oid->is_string()) {
        return std::nullopt;
    }
    std::string digest = oid->get<std::string>();
    // The length is checked as well as the digits, because a shorter hex string, such as a
    // 40-digit one, could never equal a SHA-256 digest.
    if (digest.size() != 64 || !std::all_of(digest.begin(), digest.end(), [](char c) {
            return std::isxdigit(static_cast<unsigned char>(c)) != 0;
        })) {
        return std::nullopt;
    }
    // Lower case matches the form FileSha256::of returns, so the two can be compared as plain
    // strings.
    std::transform(digest.begin(), digest.end(), digest.begin(), [](char c) {
        return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    });
    return digest;
}

} // namespace

std::vector<HubListingEntry> HubListingEntry::parseListing(std::string_view body) {
    const nlohmann::json listing = JsonText::parse(body);
    if (!listing.is_array()) {
        throw HuggingFaceDownloadError::invalidResponse();
    }
    std::vector<HubListingEntry> entries;
    for (const nlohmann::json& item : listing) {
        if (!item.is_object()) {
            throw HuggingFaceDownloadError::invalidResponse();
        }
        const auto path = item.find("path");
        const auto type = item.find("type");
        if (path == item.end() || !path->is_string() || type == item.end() || !type->is_string()) {
            continue;
        }
        HubListingEntry entry;
        entry.path = path->get<std::string>();
        if (!staysInside(entry.path)) {
            continue;
        }
        const std::string& typeName = type->get_ref<const std::string&>();
        if (typeName == "directory") {
            entry.type = Type::directory;
        } else if (typeName == "file") {
            entry.type = Type::file;
            const auto size = item.find("size");
            // A missing, fractional or textual size leaves -1, which means unknown, whereas a
            // listed 0 is kept as a real size.
            if (size != item.end() && size->is_number_integer()) {
                entry.size = size->get<long long>();
            }
            entry.sha256 = largeFileSha256(item);
        } else {
            // An unknown type is skipped rather than treated as a file.
            continue;
        }
        entries.push_back(std::move(entry));
    }
    return entries;
}

} // namespace kestrune
