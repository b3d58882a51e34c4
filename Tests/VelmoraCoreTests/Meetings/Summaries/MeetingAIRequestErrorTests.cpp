/*
 * Checks the two error types of the meeting AI requests through one shared table routine: case,
 * message, payload and the text seen through the standard exception interface. Equality is tested
 * separately, as it depends on both case and payload.
 */
#include "VelmoraCore/Meetings/Summaries/MeetingAISummarizationError.h"
#include "VelmoraCore/Meetings/Summaries/MeetingEntityExtractionError.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace velmora {
namespace meetingAIRequestErrorTests {

// A template, so both error types can use the same rows; typename is required because Case depends
// on the template argument.
template <typename Error>
struct Expected {
    Error error;
    typename Error::Case errorCase;
    QString message;
    QString payload;
};

template <typename Error>
void expectDescribed(const std::vector<Expected<Error>>& table) {
    for (const Expected<Error>& row : table) {
        SCOPED_TRACE(row.message.toStdString());
        EXPECT_EQ(row.error.errorCase(), row.errorCase);
        EXPECT_EQ(row.error.message(), row.message);
        EXPECT_EQ(QString::fromUtf8(row.error.what()), row.message);
        EXPECT_EQ(row.error.payloadText(), row.payload);
        // Binding to the base class shows that a handler for std::runtime_error gets the same
        // text.
        const std::runtime_error& caught = row.error;
        EXPECT_STREQ(caught.what(), row.error.what());
    }
}

TEST(MeetingAIRequestErrorTests, EachCaseKeepsItsTextAndPayload) {
    using Summary = MeetingAISummarizationError;
    // The accented letter checks that what() carries UTF-8, since a plain ASCII message would pass
    // under other encodings too. The template argument is spelled out because it can't be deduced
    // from a braced list.
    expectDescribed<Summary>({
        {Summary::apiError("quota é"), Summary::Case::apiError, "API error: quota é", "quota é"},
        {Summary::invalidURL(), Summary::Case::invalidURL, "Invalid API URL", ""},
        {Summary::parseError(), Summary::Case::parseError, "Failed to parse AI response", ""},
    });
    using Entities = MeetingEntityExtractionError;
    expectDescribed<Entities>({
        {Entities::apiError("503"), Entities::Case::apiError, "API error: 503", "503"},
        {Entities::noProvider(), Entities::Case::noProvider,
         "No AI provider configured for entity extraction", ""},
        {Entities::invalidURL(), Entities::Case::invalidURL, "Invalid API URL", ""},
        {Entities::parseError(), Entities::Case::parseError, "Failed to parse AI response", ""},
    });
}

TEST(MeetingAIRequestErrorTests, ErrorsAreEqualByCaseAndPayload) {
    using Entities = MeetingEntityExtractionError;
    EXPECT_EQ(Entities::apiError("a"), Entities::apiError("a"));
    EXPECT_FALSE(Entities::apiError("a") == Entities::apiError("b"));
    EXPECT_FALSE(Entities::invalidURL() == Entities::parseError());
    EXPECT_EQ(Entities::noProvider(), Entities::noProvider());
    // Both payloads are empty here, so only the case can tell the two errors apart.
    EXPECT_FALSE(MeetingAISummarizationError::apiError("") ==
                 MeetingAISummarizationError::parseError());
}

} // namespace meetingAIRequestErrorTests
} // namespace velmora
