/*
 * Follows a failed request along two steps: NetworkError::fromReplyError turns a Qt reply error
 * into a numbered code in the NSURLErrorDomain domain, and RecordingFailure::from turns a thrown
 * NetworkError into the kind and message the user gets. Replies that failed with an HTTP status
 * yield no NetworkError.
 */
#include "VelmoraCore/Presentation/RecordingFailure.h"
#include "VelmoraCore/Support/NetworkError.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(NetworkErrorTests, TransportFailuresMapToTheirUrlCodesAndStatusesToNone) {
    using Reply = QNetworkReply;
    const std::pair<Reply::NetworkError, int> failures[] = {
        {Reply::ConnectionRefusedError, -1004},  {Reply::RemoteHostClosedError, -1005},
        {Reply::HostNotFoundError, -1003},       {Reply::TimeoutError, -1001},
        {Reply::SslHandshakeFailedError, -1200}, {Reply::TemporaryNetworkFailureError, -1009},
        {Reply::InsecureRedirectError, -1007},   {Reply::ProtocolUnknownError, -1002},
    };
    for (const auto& [replyError, code] : failures) {
        const std::optional<NetworkError> error = NetworkError::fromReplyError(replyError);
        // Stops the test here on a missing value, since the next lines dereference the optional.
        ASSERT_TRUE(error.has_value()) << replyError;
        EXPECT_EQ(error->code(), code);
        EXPECT_EQ(error->domain(), "NSURLErrorDomain");
    }
    // Apart from NoError, these mean that a server was reached and answered with an error status,
    // so the transport itself did not fail.
    for (const Reply::NetworkError status :
         {Reply::NoError, Reply::ContentNotFoundError, Reply::AuthenticationRequiredError,
          Reply::InternalServerError, Reply::ServiceUnavailableError}) {
        EXPECT_FALSE(NetworkError::fromReplyError(status).has_value()) << status;
    }
}

TEST(NetworkErrorTests, TheUserReadsThemAsNetworkFailures) {
    const auto failureFor = [](NetworkError::Code code) {
        // RecordingFailure::from takes an exception_ptr, so it has to recover the NetworkError
        // type from the stored exception.
        return RecordingFailure::from(std::make_exception_ptr(NetworkError(code)));
    };
    // A timeout has a message of its own, while a refused connection gets the general "Network
    // error: " prefix followed by the error's description.
    EXPECT_EQ(failureFor(NetworkError::Code::timedOut).message(),
              "Request timed out. Try a shorter recording or a faster connection.");
    EXPECT_EQ(failureFor(NetworkError::Code::networkConnectionLost).kind(),
              RecordingFailure::Kind::networkUnavailable);
    EXPECT_EQ(failureFor(NetworkError::Code::cannotConnectToHost).message(),
              "Network error: Could not connect to the server.");
}

} // namespace
} // namespace velmora
