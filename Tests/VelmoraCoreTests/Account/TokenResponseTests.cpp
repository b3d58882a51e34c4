/*
 * Checks that TokenResponse decodes a full token reply, survives an encode and decode round trip,
 * and throws JsonReadError for anything less.
 */
#include "VelmoraCore/Account/TokenResponse.h"
#include "VelmoraCore/Support/JsonReadError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

// The unknown scope member is ignored, and the integer 3600 becomes the floating-point 3600.0.
TEST(TokenResponseTests, IntegerLifetimeReadsAsSecondsAndEncodingRoundTrips) {
    const TokenResponse reply = TokenResponse::decode(
        R"({"access_token":"A1","refresh_token":"R1","expires_in":3600,"scope":"x"})");
    EXPECT_EQ(reply,
              (TokenResponse{.accessToken = "A1", .refreshToken = "R1", .expiresIn = 3600.0}));
    EXPECT_EQ(TokenResponse::decode(reply.encode()), reply);
}

// Null counts as missing, a lifetime is not parsed from text such as "1h", and the top level must
// be an object.
TEST(TokenResponseTests, RepliesMissingAMemberOrOfTheWrongTypeDoNotDecode) {
    const char* const replies[] = {
        R"({"access_token":"A1","expires_in":3600})",
        R"({"access_token":"A1","refresh_token":null,"expires_in":3600})",
        R"({"access_token":"A1","refresh_token":"R1","expires_in":"1h"})",
        R"({"access_token":7,"refresh_token":"R1","expires_in":3600})",
        R"([])",
        "<html>",
    };
    for (const char* reply : replies) {
        EXPECT_THROW(TokenResponse::decode(reply), JsonReadError) << reply;
    }
}

} // namespace
} // namespace velmora
