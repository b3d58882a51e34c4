#include "Kestrune/Shared/Download/HubListingEntry.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kestrune {
namespace {
namespace hubListingEntryTests {

// A large file's hash is taken from its "lfs" object in one spelling, so a
// file that matches is never refused for the case of its digits; anything
// that is not a digest gives none, and the size alone checks the file.
TEST(HubListingEntryTests, ALargeFilesHashIsReadFromItsLfsObject) {
    const std::string digest(64, 'a');
    struct Case {
        const char* name;
        nlohmann::json lfs;
        std::optional<std::string> sha256;
    };
    const Case cases[] = {
        {"lower-case digest", {{"oid", digest}, {"size", 3}}, digest},
        {"upper-case digest", {{"oid", std::string(64, 'A')}, {"size", 3}}, digest},
        {"no lfs object", nullptr, std::nullopt},
        {"too short", {{"oid", std::string(63, 'a')}}, std::nullopt},
        {"not hex", {{"oid", std::string(63, 'a') + "g"}}, std::nullopt},
        {"not a string", {{"oid", 7}}, std::nullopt},
    };
    for (const Case& entry : cases) {
        SCOPED_TRACE(entry.name);
        nlohmann::json item{{"type", "file"}, {"path", "model.safetensors"}, {"size", 3}};
        if (!entry.lfs.is_null()) {
            item["lfs"] = entry.lfs;
        }
        const std::vector<HubListingEntry> listed =
            HubListingEntry::parseListing(nlohmann::json::array({item}).dump());
        ASSERT_EQ(listed.size(), 1u);
        EXPECT_EQ(listed.front().size, 3);
        EXPECT_EQ(listed.front().sha256, entry.sha256);
    }
}

} // namespace hubListingEntryTests
} // namespace
} // namespace kestrune
