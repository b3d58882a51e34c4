// A folder listing of the model hub. Every entry it yields must name a place
// inside the repository: a relative path without ".." components.
#include "Kestrune/Shared/Download/HubListingEntry.h"
#include "Kestrune/Shared/Download/HuggingFaceDownloadError.h"
#include "Support/FuzzCheck.h"

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string_view>
#include <vector>

using namespace kestrune;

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
    for (const HubListingEntry& entry : entries) {
        const std::filesystem::path path(entry.path);
        fuzzCheck(!path.is_absolute(), "a listed path is relative");
        for (const std::filesystem::path& component : path) {
            fuzzCheck(component != "..", "a listed path does not climb");
        }
    }
    return 0;
}
