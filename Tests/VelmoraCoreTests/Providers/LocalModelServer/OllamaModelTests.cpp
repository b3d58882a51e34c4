/*
 * Checks how a model entry from the local server is shown and read. sizeDescription runs over
 * sizes around the step from megabytes to gigabytes, and fromJson runs on a round trip and on
 * objects that it must refuse.
 */
#include "VelmoraCore/Providers/LocalModelServer/OllamaModel.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <QJsonDocument>

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OllamaModelTests, SizeIsShownInBinaryMegabytesBelowOneGigabyte) {
    // The text rounds to whole megabytes: 1'073'741'823 bytes is 1023.999 MB and shows as 1024 MB,
    // while one byte more moves to gigabytes with one decimal.
    const std::pair<qint64, const char*> cases[] = {
        {0, "0 MB"},
        {524'288'000, "500 MB"},
        {1'073'741'823, "1024 MB"},
        {1'073'741'824, "1.0 GB"},
        {2'147'483'648, "2.0 GB"},
    };
    for (const auto& [size, expected] : cases) {
        OllamaModel model;
        model.size = size;
        EXPECT_EQ(model.sizeDescription(), expected) << size;
    }
}

TEST(OllamaModelTests, AllFourMembersAreRequired) {
    const OllamaModel model{.name = "llama3.2:latest",
                            .size = 2'019'393'189,
                            .modifiedAt = "2024-10-01T10:00:00.123456789+02:00",
                            .digest = "a80c4f17acd5"};
    EXPECT_EQ(OllamaModel::fromJson(model.toJson()), model);

    struct BrokenCase {
        const char* json;
        JsonReadError expected;
    };
    const BrokenCase cases[] = {
        {R"({"name":"m","size":1,"modified_at":"t"})",
         JsonReadError::missingValue("models[0].digest")},
        {R"({"name":"m","size":1.5,"modified_at":"t","digest":"d"})",
         JsonReadError::wrongType("models[0].size")},
        {R"({"name":null,"size":1,"modified_at":"t","digest":"d"})",
         JsonReadError::missingValue("models[0].name")},
        {R"({"name":"m","size":"1","modified_at":"t","digest":"d"})",
         JsonReadError::wrongType("models[0].size")},
    };
    for (const BrokenCase& broken : cases) {
        SCOPED_TRACE(broken.json);
        try {
            // The second argument is the path put before the member's name in the error, hence
            // models[0].digest. A null counts as missing, a fraction or a text as a wrong type.
            OllamaModel::fromJson(QJsonDocument::fromJson(broken.json).object(), "models[0]");
            ADD_FAILURE() << "decoded";
        } catch (const JsonReadError& error) {
            EXPECT_EQ(error, broken.expected);
        }
    }
}

} // namespace
} // namespace velmora
