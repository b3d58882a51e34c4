// A folder listing of the model hub, taken as the listing of the folder
// "m". Every entry it yields must name a place inside the repository: a
// relative path without ".." components. Every entry the walk keeps lies
// below "m". Every path goes into an address escaped so that a server that
// decodes it once finds that very path: nothing but the URL path's allowed
// characters and "%" with two hexadecimal digits.
#include "Kestrune/Shared/Download/HubFolderWalk.h"
#include "Kestrune/Shared/Download/HubListingEntry.h"
#include "Kestrune/Shared/Download/HubPath.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Support/FuzzCheck.h"

#include <cctype>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

using namespace kestrune;

namespace {

const std::string listedFolder = "m";

// The address path decoded once as a server does; nothing when it holds a
// byte an address path may not hold or a "%" without two hexadecimal digits.
std::optional<std::string> decodedOnce(std::string_view address) {
    static constexpr std::string_view allowed = "-._~!$&'()*+,;=:@/";
    std::string decoded;
    for (std::size_t index = 0; index < address.size(); ++index) {
        const auto byte = static_cast<unsigned char>(address[index]);
        if (byte == '%') {
            if (index + 2 >= address.size() ||
                !std::isxdigit(static_cast<unsigned char>(address[index + 1])) ||
                !std::isxdigit(static_cast<unsigned char>(address[index + 2]))) {
                return std::nullopt;
            }
            decoded += static_cast<char>(
                std::stoi(std::string(address.substr(index + 1, 2)), nullptr, 16));
            index += 2;
        } else if ((byte < 0x80 && std::isalnum(byte)) ||
                   allowed.find(address[index]) != std::string_view::npos) {
            decoded += address[index];
        } else {
            return std::nullopt;
        }
    }
    return decoded;
}

// Whether the path's components, without empty and "." ones, are the
// listed folder's and one more at least.
bool liesBelowListedFolder(const std::filesystem::path& path) {
    std::vector<std::filesystem::path> components;
    for (const std::filesystem::path& component : path) {
        if (!component.empty() && component != ".") {
            components.push_back(component);
        }
    }
    return components.size() >= 2 && components.front() == listedFolder;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<HubListingEntry> entries;
    try {
        entries = HubListingEntry::parseListing(
            std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const nlohmann::json::parse_error&) {
        return 0;
    } catch (const HuggingFaceDownloadError&) {
        return 0;
    }
    HubFolderWalk walk(listedFolder);
    for (const HubListingEntry& entry : entries) {
        const std::filesystem::path path(entry.path);
        fuzzCheck(!path.is_absolute(), "a listed path is relative");
        for (const std::filesystem::path& component : path) {
            fuzzCheck(component != "..", "a listed path does not climb");
        }
        fuzzCheck(decodedOnce(HubPath::escaped(entry.path)) == entry.path,
                  "a listed path's address names that very path");
        const bool kept = entry.type == HubListingEntry::Type::directory
                              ? walk.enter(listedFolder, entry.path)
                              : walk.take(listedFolder, entry.path);
        fuzzCheck(!kept || liesBelowListedFolder(path), "the walk keeps only what lies below");
    }
    return 0;
}
