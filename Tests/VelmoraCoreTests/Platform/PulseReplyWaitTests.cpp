#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "VelmoraCore/Platform/Pulse/PulseCaptureStream.h"
#include "VelmoraCore/Platform/Pulse/PulseConnection.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <gtest/gtest.h>
#include <pulse/def.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <memory>
#include <optional>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::PrivatePulseServer;
using dantrel::test::ScopedEnvironmentVariable;

// What a call on a frozen server came to: the error it threw (none when it
// returned) and how long it took.
struct FrozenCall {
    std::optional<PlatformError> error;
    std::chrono::steady_clock::duration took;
};

FrozenCall timed(const std::function<void()>& call) {
    const auto started = std::chrono::steady_clock::now();
    try {
        call();
    } catch (const PlatformError& error) {
        return {error, std::chrono::steady_clock::now() - started};
    }
    return {std::nullopt, std::chrono::steady_clock::now() - started};
}

struct FrozenServerCase {
    const char* name;
    // Whether the call gets a connection made while the server answered.
    bool connectsFirst;
    std::function<void(const std::shared_ptr<PulseConnection>&)> call;
};

// A stopped (SIGSTOP) server takes connections and answers nothing: each
// call gives up within its limit, reads as a server that did not answer,
// and leaves its connection unusable; once the server goes on, a new
// connection works.
TEST(PulseReplyWaitTest, EveryCallOnAFrozenServerGivesUpWithinItsLimit) {
    const std::vector<FrozenServerCase> cases{
        {"connecting", false,
         [](const auto&) {
             PulseConnection connection;
         }},
        {"listing the sources", true,
         [](const auto& connection) {
             connection->listSources();
         }},
        {"asking for the default source", true,
         [](const auto& connection) {
             connection->defaultSourceName();
         }},
        {"opening a capture stream", true,
         [](const auto& connection) {
             PulseCaptureStream stream(connection, PrivatePulseServer::microphoneName(),
                                       PulseCaptureFormat{}, [](std::span<const float>) {});
             stream.start();
         }},
    };
    for (const FrozenServerCase& frozen : cases) {
        SCOPED_TRACE(frozen.name);
        PrivatePulseServer server;
        ASSERT_TRUE(server.isRunning());
        const ScopedEnvironmentVariable address("PULSE_SERVER", server.serverAddress().toUtf8());
        const std::shared_ptr<PulseConnection> connection =
            frozen.connectsFirst ? std::make_shared<PulseConnection>() : nullptr;
        server.stop();

        const FrozenCall outcome = timed([&] { frozen.call(connection); });
        ASSERT_TRUE(outcome.error) << "the call returned from a frozen server";
        EXPECT_EQ(outcome.error->domain(), QStringLiteral("PulseAudio"));
        EXPECT_EQ(outcome.error->code(), PA_ERR_TIMEOUT);
        EXPECT_GE(outcome.took, 900ms);
        EXPECT_LT(outcome.took, loadScaled(2s));
        if (connection) {
            EXPECT_FALSE(connection->isReady());
        }

        server.resume();
        const std::vector<PulseSource> sources = PulseConnection().listSources();
        EXPECT_TRUE(std::ranges::any_of(sources, [](const PulseSource& source) {
            return source.name == PrivatePulseServer::microphoneName();
        }));
    }
}

} // namespace
} // namespace velmora
