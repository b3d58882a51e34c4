/*
 * Pins the value types around live meeting capture: the error texts, the equality of requests and
 * availabilities, and the raw strings of the capture purpose. Each test builds its values directly
 * and compares them, with no backend, audio device or shared state involved. Equality gets much of
 * the attention, because a value's payload, such as a reason or a permission list, has to count in
 * the comparison as well as its kind.
 */
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureBackendAvailability.h"
#include "VelmoraCore/Contracts/MeetingCapture/MeetingLiveCaptureRequest.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCaptureError.h"
#include "VelmoraCore/Meetings/Capture/MeetingLiveCapturePurpose.h"

#include <QTimeZone>

#include <gtest/gtest.h>

namespace velmora {
namespace {

// Sets the name alone and leaves the other fields at their defaults, which is enough to make one
// source differ from another.
AudioSourceIdentity namedSource(const QString& displayName) {
    AudioSourceIdentity identity;
    identity.displayName = displayName;
    return identity;
}

TEST(MeetingLiveCaptureErrorTests, DescribesEachCaseWithItsText) {
    // Permission names are joined with " and " throughout, without commas, so three give "A and B
    // and C". An empty list is accepted and leaves two spaces in a row in the sentence. An
    // unavailable engine's message is the given reason, with nothing added.
    const struct {
        MeetingLiveCaptureError error;
        QString expected;
    } cases[] = {
        {MeetingLiveCaptureError::missingPermissions({QStringLiteral("Microphone")}),
         QStringLiteral("Live meetings need Microphone before capture can start.")},
        {MeetingLiveCaptureError::missingPermissions(
             {QStringLiteral("Microphone"), QStringLiteral("System Audio")}),
         QStringLiteral(
             "Live meetings need Microphone and System Audio before capture can start.")},
        {MeetingLiveCaptureError::missingPermissions(
             {QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")}),
         QStringLiteral("Live meetings need A and B and C before capture can start.")},
        {MeetingLiveCaptureError::missingPermissions({}),
         QStringLiteral("Live meetings need  before capture can start.")},
        {MeetingLiveCaptureError::captureEngineUnavailable(QStringLiteral("No audio server.")),
         QStringLiteral("No audio server.")},
        {MeetingLiveCaptureError::liveCaptureUnsupported(),
         QStringLiteral("Live meetings are not part of this build.")},
        {MeetingLiveCaptureError::noActiveSession(),
         QStringLiteral("There is no active live meeting to stop.")},
    };
    for (const auto& testCase : cases) {
        EXPECT_EQ(testCase.error.message(), testCase.expected);
        // what() must carry the same text as message(), encoded as UTF-8, so a handler that knows
        // only the standard exception interface reads the same words.
        EXPECT_EQ(QString::fromUtf8(testCase.error.what()), testCase.expected);
    }
    // Two errors of the same case are equal only if what they carry is equal too: reasons "a" and
    // "b" differ, and so do two different permission lists.
    EXPECT_EQ(MeetingLiveCaptureError::captureEngineUnavailable(QStringLiteral("a")),
              MeetingLiveCaptureError::captureEngineUnavailable(QStringLiteral("a")));
    EXPECT_FALSE(MeetingLiveCaptureError::captureEngineUnavailable(QStringLiteral("a")) ==
                 MeetingLiveCaptureError::captureEngineUnavailable(QStringLiteral("b")));
    EXPECT_FALSE(MeetingLiveCaptureError::missingPermissions({QStringLiteral("Microphone")}) ==
                 MeetingLiveCaptureError::missingPermissions({QStringLiteral("System Audio")}));
}

TEST(MeetingLiveCaptureRequestTests, ComparesEveryField) {
    // Designated initializers must follow the order in which the fields are declared, so
    // reordering the struct's fields breaks this initializer. The fixed UTC time keeps the value
    // independent of the clock and the local zone.
    const MeetingLiveCaptureRequest request{
        .meetingID = QUuid::createUuid(),
        .title = QStringLiteral("Sync"),
        .microphoneAssetURL = "/tmp/m.wav",
        .systemAudioAssetURL = "/tmp/s.wav",
        .startedAt = QDateTime(QDate(2026, 1, 2), QTime(3, 4), QTimeZone::utc()),
        .microphoneConfiguration =
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone),
        .systemAudioConfiguration =
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingSystemAudio),
    };
    EXPECT_EQ(request, request);
    MeetingLiveCaptureRequest other = request;
    // The change sits one level down, inside a nested configuration, so the comparison has to
    // reach into it.
    other.systemAudioConfiguration.source = namedSource(QStringLiteral("Monitor of speakers"));
    EXPECT_NE(request, other);
    // Starting again from the original leaves the time as the only difference; otherwise the
    // changed source would already make the two unequal and the time would go untested.
    other = request;
    other.startedAt = other.startedAt.addSecs(1);
    EXPECT_NE(request, other);
}

TEST(MeetingLiveCaptureBackendAvailabilityTests, CarriesTheReasonWhenUnavailable) {
    EXPECT_TRUE(MeetingLiveCaptureBackendAvailability::available().isAvailable());
    const auto unavailable =
        MeetingLiveCaptureBackendAvailability::unavailable(QStringLiteral("No server"));
    EXPECT_FALSE(unavailable.isAvailable());
    EXPECT_EQ(unavailable.unavailableReason(), QStringLiteral("No server"));
    EXPECT_NE(unavailable, MeetingLiveCaptureBackendAvailability::available());
    // Two unavailable values with different reasons are not equal, so a comparison also notices a
    // change of reason.
    EXPECT_NE(unavailable, MeetingLiveCaptureBackendAvailability::unavailable(QStringLiteral("x")));
}

TEST(MeetingLiveCapturePurposeTests, RoundTripsItsRawValues) {
    // The strings are written out here, so renaming an enumerator cannot silently change its raw
    // value.
    EXPECT_EQ(toRawValue(MeetingLiveCapturePurpose::meeting), QStringLiteral("meeting"));
    EXPECT_EQ(toRawValue(MeetingLiveCapturePurpose::testCapture), QStringLiteral("testCapture"));
    EXPECT_EQ(meetingLiveCapturePurposeFromRawValue(QStringLiteral("testCapture")),
              MeetingLiveCapturePurpose::testCapture);
    // The lookup is case-sensitive, and an unknown string gives no value instead of falling back
    // to a default purpose.
    EXPECT_EQ(meetingLiveCapturePurposeFromRawValue(QStringLiteral("Meeting")), std::nullopt);
}

} // namespace
} // namespace velmora
