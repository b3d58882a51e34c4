/*
 * Feeds reply bodies to DantrelServerErrorPayload::decode and compares each outcome with a table
 * row. The rows separate two kinds of nothing: a payload whose members are all absent, and
 * nullopt, where the body is refused as a whole. A wrongly typed error member is tolerated, while
 * a wrongly typed message or limit beside it refuses the body.
 */
#include "VelmoraCore/Account/Service/DantrelServerErrorPayload.h"

#include <gtest/gtest.h>

#include <optional>

namespace velmora {
namespace {

// An expected nullopt means that decode refuses the body, not that it found no members.
struct PayloadCase {
    const char* behaviour;
    const char* body;
    std::optional<DantrelServerErrorPayload> expected;
};

DantrelServerErrorPayload payload(std::optional<QString> code, std::optional<QString> message,
                                  std::optional<qint64> limitMinutes = std::nullopt,
                                  std::optional<qint64> windowSeconds = std::nullopt) {
    return {std::move(code), std::move(message), limitMinutes, windowSeconds};
}

// The object form of error is taken only if its members fit. {"error":{}} fits, so "Other" beside
// it is not used; {"error":{"code":5}} does not, so the error is dropped and the top-level "Busy"
// is read.
TEST(DantrelServerErrorPayloadTest, ReadsBothFormsOfTheErrorAndRefusesWrongTypes) {
    const QString slowDown = QStringLiteral("Slow down");
    const QString rateLimited = QStringLiteral("rate_limited");
    // Limits must be whole JSON numbers: 120 and 3600 are read, while "5" and 1.5 refuse the body
    // even where the error code is fine.
    const PayloadCase cases[] = {
        {"a string error is the code beside the top-level message",
         R"({"error":"rate_limited","message":"Slow down"})", payload(rateLimited, slowDown)},
        {"an object error gives both and the top-level message is not read",
         R"({"error":{"code":"rate_limited","message":"Slow down"},"message":"Other"})",
         payload(rateLimited, slowDown)},
        {"an object error without members leaves both absent", R"({"error":{},"message":"Other"})",
         payload(std::nullopt, std::nullopt)},
        {"an object error of the wrong member types falls back to the top-level message",
         R"({"error":{"code":5},"message":"Busy"})", payload(std::nullopt, QStringLiteral("Busy"))},
        {"a number error is ignored", R"({"error":7,"message":"Busy"})",
         payload(std::nullopt, QStringLiteral("Busy"))},
        {"no error member: only the message", R"({"message":"Busy"})",
         payload(std::nullopt, QStringLiteral("Busy"))},
        {"null members are absent", R"({"error":null,"message":null,"limit_minutes":null})",
         payload(std::nullopt, std::nullopt)},
        {"the limits are read", R"({"error":"quota","limit_minutes":120,"window_seconds":3600})",
         payload(QStringLiteral("quota"), std::nullopt, 120, 3600)},
        {"an empty object decodes with nothing", "{}", payload(std::nullopt, std::nullopt)},
        {"a string limit fails the whole decode", R"({"error":"rate_limited","limit_minutes":"5"})",
         std::nullopt},
        {"a fractional window fails the whole decode", R"({"window_seconds":1.5})", std::nullopt},
        {"a message that is no string fails beside a string error",
         R"({"error":"rate_limited","message":4})", std::nullopt},
        {"an array is no payload", R"([{"error":"rate_limited"}])", std::nullopt},
        {"an empty body is no payload", "", std::nullopt},
        {"an HTML page is no payload", "<html>Bad gateway</html>", std::nullopt},
    };
    for (const PayloadCase& test : cases) {
        EXPECT_EQ(DantrelServerErrorPayload::decode(QByteArray(test.body)), test.expected)
            << test.behaviour;
    }
}

} // namespace
} // namespace velmora
