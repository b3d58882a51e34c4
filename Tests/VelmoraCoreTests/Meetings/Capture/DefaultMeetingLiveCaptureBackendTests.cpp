/*
 * Tests how DefaultMeetingLiveCaptureBackend picks the backend it wraps and what it then forwards.
 * It is built from a factory, with or without a distribution channel, and either ends up with an
 * implementation or holds none and answers with a reason. The tests cover the real PulseAudio
 * choice, both ways of having no implementation, and plain forwarding to a scripted backend. The
 * asynchronous calls are driven to their end by runTask, so results and exceptions can be checked
 * in order.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureStopNotifier.h"
#include "VelmoraCore/Meetings/Capture/DefaultMeetingLiveCaptureBackend.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureError.h"
#include "VelmoraCore/Platform/Pulse/PulseMeetingLiveCaptureBackend.h"
#include "VelmoraCoreTests/Meetings/ScriptedLiveCaptureBackend.h"

#include <gtest/gtest.h>

#include <memory>

namespace velmora {
namespace {

using dantrel::test::runTask;
using Availability = MeetingLiveCaptureBackendAvailability;

// The ID is random and the start time is the current one, so two calls give different requests; a
// test that compares requests must keep the one it sent.
MeetingLiveCaptureRequest request() {
    return {.meetingID = QUuid::createUuid(),
            .title = QStringLiteral("Weekly sync"),
            .microphoneAssetURL = "/tmp/mic.wav",
            .systemAudioAssetURL = "/tmp/system.wav",
            .startedAt = QDateTime::currentDateTimeUtc(),
            .microphoneConfiguration = {},
            .systemAudioConfiguration = {}};
}

// The message a refused operation carries, or none when it went through.
std::optional<QString> refusal(QCoro::Task<> operation) {
    try {
        runTask(std::move(operation));
        return std::nullopt;
    } catch (const MeetingLiveCaptureError& error) {
        // A wrong case fails the test, yet the message is still returned for comparison.
        // Exceptions of other types are not caught here and fail the calling test.
        EXPECT_EQ(error.errorCase(), MeetingLiveCaptureError::Case::captureEngineUnavailable);
        return error.message();
    }
}

TEST(DefaultMeetingLiveCaptureBackendTest, ThisBuildRecordsThroughPulseAudio) {
    MeetingLiveCaptureStopNotifier stopNotifier;
    // The factory holds a reference to the notifier, which is declared first and therefore
    // destroyed after the backend.
    const DefaultMeetingLiveCaptureBackend backend(
        [&stopNotifier] { return PulseMeetingLiveCaptureBackend::make(stopNotifier); });
    EXPECT_NE(std::dynamic_pointer_cast<PulseMeetingLiveCaptureBackend>(backend.implementation()),
              nullptr);
    EXPECT_EQ(backend.availability(), Availability::available());
}

TEST(DefaultMeetingLiveCaptureBackendTest, WithoutAnImplementationSaysWhyAndRefusesBoth) {
    struct Case {
        const char* name;
        AppDistributionChannel channel;
        bool offersImplementation;
        QString reason;
    };
    // The expected text comes from the same lookup function rather than a copy, so rewording the
    // message does not break the test; the literal serves only when the lookup has none.
    const QString channelReason =
        unavailableMessage(AppDistributionChannel::appStore,
                           AppDistributionCapability::systemAudioCapture)
            .value_or(QStringLiteral("Live meeting capture is not available in this build."));
    // The first case offers an implementation that the channel rules out; in the second the
    // channel permits one but the factory returns null.
    const Case cases[] = {
        {"channel without system audio capture", AppDistributionChannel::appStore, true,
         channelReason},
        {"no native backend", AppDistributionChannel::direct, false,
         QStringLiteral("Native live meeting capture is not available in this build.")},
    };
    for (const Case& example : cases) {
        SCOPED_TRACE(example.name);
        int made = 0;
        DefaultMeetingLiveCaptureBackend backend(
            example.channel, [&]() -> std::shared_ptr<MeetingLiveCaptureBackend> {
                ++made;
                return example.offersImplementation
                           ? std::make_shared<test::ScriptedLiveCaptureBackend>()
                           : nullptr;
            });
        EXPECT_EQ(backend.implementation(), nullptr);
        // A channel that rules capture out must not even call the factory, while the direct
        // channel calls it once. The count is read after implementation(), so it does not settle
        // whether the call happens at construction or on first use.
        EXPECT_EQ(made, example.channel == AppDistributionChannel::direct ? 1 : 0);
        EXPECT_EQ(backend.availability(), Availability::unavailable(example.reason));
        // The temporary request lives until the end of this full expression, and refusal finishes
        // the task within it. A task kept for later could outlive its argument.
        EXPECT_EQ(refusal(backend.startCapture(request())), example.reason);
        EXPECT_EQ(refusal(backend.stopCapture()), example.reason);
    }
}

TEST(DefaultMeetingLiveCaptureBackendTest, PassesTheImplementationsAnswersThroughUnchanged) {
    const auto implementation = std::make_shared<test::ScriptedLiveCaptureBackend>();
    // Unavailable on purpose: the start and stop below still reach the implementation, so an
    // implementation's own unavailability does not make the wrapper refuse.
    implementation->availabilityValue = Availability::unavailable(QStringLiteral("Busy."));
    DefaultMeetingLiveCaptureBackend backend(AppDistributionChannel::direct,
                                             [&] { return implementation; });
    EXPECT_EQ(backend.availability(), Availability::unavailable(QStringLiteral("Busy.")));

    const MeetingLiveCaptureRequest started = request();
    runTask(backend.startCapture(started));
    runTask(backend.stopCapture());
    // Checked before any failure is scripted, so the counts cover just the one successful start
    // and stop.
    EXPECT_EQ(implementation->starts, QList<MeetingLiveCaptureRequest>{started});
    EXPECT_EQ(implementation->stops, 1);

    // The test and the backend share this object, so changing it now affects the calls that
    // follow.
    implementation->startFailure = "The source refused.";
    implementation->stopFailure = "The stop failed.";
    try {
        runTask(backend.startCapture(started));
        // Reached only if nothing was thrown. It records the failure without leaving the test, so
        // the stop below is still tried.
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The source refused.");
    }
    try {
        runTask(backend.stopCapture());
        ADD_FAILURE() << "the failure was swallowed";
    } catch (const std::runtime_error& error) {
        EXPECT_STREQ(error.what(), "The stop failed.");
    }
}

} // namespace
} // namespace velmora
