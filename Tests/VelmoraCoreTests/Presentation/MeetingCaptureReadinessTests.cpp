/*
 * Checks which state, headline, detail and attention flag a MeetingCaptureReadiness takes from two
 * permission statuses, system support, the distribution channel and the dictation engine's
 * verdict. The expected precedence is channel, then system support, then missing permissions, then
 * the engine; live capture counts as prepared when none of them objects. The helpers above the
 * tests build those inputs, so a case names little more than what it varies. Expected sentences
 * are either written out here or read from the shared copy types, so rewording a written-out one
 * has to be done in both places.
 */
#include "VelmoraCore/Engines/Whisper/WhisperModelCatalog.h"
#include "VelmoraCore/Meetings/Presentation/MeetingFirstValuePlan.h"
#include "VelmoraCore/Presentation/AudioSourcePresentationSupport.h"
#include "VelmoraCore/Presentation/MeetingCaptureReadiness.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

using Kind = MeetingCaptureReadiness::State::Kind;

// Compared with the whole detail, so every space counts. Adjacent literals join without a gap,
// which is why the first one ends in a space.
const QString appStoreDetail =
    QStringLiteral("Imported meeting recordings work in this App Store build. Live system-audio "
                   "capture is not included here.");
const QString unsupportedDetail =
    QStringLiteral("Imported meetings work today. Live meetings, which keep your microphone and "
                   "app/system audio as separate sources, are not part of this build.");

// The names land in the middle of a fixed sentence, so the caller joins them first: "Microphone
// and System Audio" gives "Allow Microphone and System Audio when you are ready".
QString permissionsDetail(const QString& names) {
    return QStringLiteral("Allow ") + names +
           QStringLiteral(" when you are ready to use live capture on this supported computer. "
                          "Dantrel keeps your microphone and Remote/System audio separate so the "
                          "meeting workflow stays easier to trust and recover.");
}

// Both parameters have the same type, so swapped arguments would compile: the microphone comes
// first, screen recording second.
MeetingPermissionSummary summary(PermissionStatus microphone, PermissionStatus screenRecording) {
    return MeetingPermissionSummary{microphone, screenRecording};
}

// The engine's verdict with the recommended model downloaded, none at all,
// or its file damaged; and a cloud engine without its key.
DictationEngineReadiness engine(bool downloaded, bool damaged = false,
                                TranscriptionBackend backend = TranscriptionBackend::whisperLocal) {
    // One model serves every case: engine(true) makes it active and downloaded, while
    // engine(false) leaves the active id and the downloaded list at their defaults.
    const WhisperModel model = WhisperModelCatalog::recommendedFirstModel();
    DictationEngineReadiness::Inputs inputs{.selectedBackend = backend, .recommendedModel = model};
    if (downloaded) {
        inputs.activeModelId = model.id;
        inputs.downloadedModels = {model};
    }
    // Damage comes on top of the download: engine(true, true) keeps the model active and
    // downloaded and also names its id as damaged, so the damage alone separates it from
    // readyEngine().
    if (damaged) {
        inputs.damagedModelIds = {model.id};
    }
    // True for the local backend and false for any other, so choosing a cloud backend is enough to
    // get the case without a key.
    inputs.hasCloudKey = backend == TranscriptionBackend::whisperLocal;
    return DictationEngineReadiness::evaluate(inputs);
}

// The prepared state needs this engine: with one that cannot transcribe, the same granted
// permissions end in engineSetupRequired.
DictationEngineReadiness readyEngine() {
    return engine(true);
}

std::string describe(PermissionStatus microphone, PermissionStatus screenRecording) {
    return "microphone " + caseName(microphone).toStdString() + ", screen recording " +
           caseName(screenRecording).toStdString();
}

// Any status other than granted counts as missing, whatever the reason, so denied, restricted and
// notDetermined lead to the same state and text.
TEST(MeetingCaptureReadinessTests, EveryPairOfStatusesOnTheDirectChannel) {
    for (const PermissionStatus microphone : allPermissionStatuses) {
        for (const PermissionStatus screen : allPermissionStatuses) {
            SCOPED_TRACE(describe(microphone, screen));
            const MeetingCaptureReadiness readiness(summary(microphone, screen), true,
                                                    AppDistributionChannel::direct, readyEngine());
            // Rebuilt in the order the state must hold, microphone first, because states compare
            // their lists in order. The screen recording status goes by the name "System Audio"
            // here.
            QStringList missing;
            if (microphone != PermissionStatus::granted) {
                missing.append(QStringLiteral("Microphone"));
            }
            if (screen != PermissionStatus::granted) {
                missing.append(QStringLiteral("System Audio"));
            }
            // Reached by a single pair, granted with granted; the others have one or two names in
            // the list and take the branch below.
            if (missing.isEmpty()) {
                EXPECT_EQ(readiness.state, MeetingCaptureReadiness::State::liveCapturePrepared());
                EXPECT_EQ(readiness.headline, QStringLiteral("Live capture is ready"));
                // The second half is read from the standard plan at run time, so rewording the
                // plan keeps this check valid, while the lead-in is fixed here.
                EXPECT_EQ(readiness.detail, QStringLiteral("Meeting capture is ready. ") +
                                                MeetingFirstValuePlan::standard().detail);
                EXPECT_FALSE(readiness.needsAttention);
            } else {
                EXPECT_EQ(readiness.state,
                          MeetingCaptureReadiness::State::liveCaptureNeedsPermissions(missing));
                EXPECT_EQ(readiness.headline, QStringLiteral("Prepare live capture"));
                // One name alone, or two joined by " and " without a comma.
                EXPECT_EQ(readiness.detail,
                          permissionsDetail(missing.join(QStringLiteral(" and "))));
                EXPECT_TRUE(readiness.needsAttention);
            }
        }
    }
}

// The engine has no model in any of these runs and the permissions take every listed status, so
// import-only must win over both a missing permission and an engine that is not set up.
TEST(MeetingCaptureReadinessTests, ImportOnlyWheneverTheChannelOrSystemCannotCaptureLive) {
    struct Case {
        const char* name;
        AppDistributionChannel channel;
        bool supported;
        QString detail;
    };
    const Case cases[] = {
        {"app store, system supported", AppDistributionChannel::appStore, true, appStoreDetail},
        // The channel is asked first: the app-store text wins over the system's.
        {"app store, system unsupported", AppDistributionChannel::appStore, false, appStoreDetail},
        {"direct, system unsupported", AppDistributionChannel::direct, false, unsupportedDetail},
    };
    for (const Case& c : cases) {
        for (const PermissionStatus microphone : allPermissionStatuses) {
            for (const PermissionStatus screen : allPermissionStatuses) {
                SCOPED_TRACE(std::string(c.name) + ", " + describe(microphone, screen));
                const MeetingCaptureReadiness readiness(summary(microphone, screen), c.supported,
                                                        c.channel, engine(false));
                EXPECT_EQ(readiness.state, MeetingCaptureReadiness::State::fileImportReady());
                EXPECT_EQ(readiness.headline, QStringLiteral("Import meetings today"));
                EXPECT_EQ(readiness.detail, c.detail);
                // Holds even with both permissions denied: in the import-only state they are not
                // reported as something to act on.
                EXPECT_FALSE(readiness.needsAttention);
            }
        }
    }
}

TEST(MeetingCaptureReadinessTests, NamesOnlyTheMissingPermissionInItsSentence) {
    const MeetingCaptureReadiness screenOnly(
        summary(PermissionStatus::granted, PermissionStatus::notDetermined), true,
        AppDistributionChannel::direct, readyEngine());
    EXPECT_EQ(screenOnly.state.kind, Kind::liveCaptureNeedsPermissions);
    EXPECT_EQ(screenOnly.state.missingPermissions, QStringList{QStringLiteral("System Audio")});
    // Spelled out instead of built with permissionsDetail(), so a slip in that helper's wording
    // shows up here as a mismatch.
    EXPECT_EQ(screenOnly.detail,
              QStringLiteral("Allow System Audio when you are ready to use live capture on "
                             "this supported computer. Dantrel keeps your microphone and "
                             "Remote/System audio separate so the meeting workflow stays easier "
                             "to trust and recover."));
    EXPECT_TRUE(screenOnly.needsAttention);

    // The engine has no model either, yet the permissions are what the state reports, since they
    // are judged before the engine.
    const MeetingCaptureReadiness bothRestricted(
        summary(PermissionStatus::restricted, PermissionStatus::restricted), true,
        AppDistributionChannel::direct, engine(false));
    EXPECT_EQ(bothRestricted.state.missingPermissions,
              (QStringList{QStringLiteral("Microphone"), QStringLiteral("System Audio")}));
    EXPECT_TRUE(
        bothRestricted.detail.startsWith(QStringLiteral("Allow Microphone and System Audio when")));
    // Two names are joined by "and" alone; a comma appears from three names on, as the
    // joinedList() cases below show.
    EXPECT_FALSE(bothRestricted.detail.contains(QStringLiteral("Microphone,")));
}

TEST(MeetingCaptureReadinessTests, StatesCompareTheirMissingNamesInOrder) {
    using State = MeetingCaptureReadiness::State;
    const QString microphone = QStringLiteral("Microphone");
    const QString screen = QStringLiteral("System Audio");
    EXPECT_EQ(State::liveCaptureNeedsPermissions({microphone, screen}),
              State::liveCaptureNeedsPermissions({microphone, screen}));
    // The same names in another order make a different state, so code that fills the list has to
    // keep one fixed order for equal situations to compare equal.
    EXPECT_NE(State::liveCaptureNeedsPermissions({microphone, screen}),
              State::liveCaptureNeedsPermissions({screen, microphone}));
    EXPECT_NE(State::liveCaptureNeedsPermissions({microphone}),
              State::liveCaptureNeedsPermissions({microphone, screen}));
    EXPECT_NE(State::fileImportReady(), State::liveCapturePrepared());
}

TEST(MeetingCaptureReadinessTests, JoinsNamesForASentence) {
    struct Case {
        QStringList names;
        QString joined;
    };
    // An empty list gives a general phrase instead of an empty string, which would leave a hole in
    // a sentence. From three names on there is a comma before "and" as well: A, B, C becomes "A,
    // B, and C".
    const Case cases[] = {
        {{}, QStringLiteral("meeting permissions")},
        {{QStringLiteral("Microphone")}, QStringLiteral("Microphone")},
        {{QStringLiteral("Microphone"), QStringLiteral("System Audio")},
         QStringLiteral("Microphone and System Audio")},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C")},
         QStringLiteral("A, B, and C")},
        {{QStringLiteral("A"), QStringLiteral("B"), QStringLiteral("C"), QStringLiteral("D")},
         QStringLiteral("A, B, C, and D")},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(MeetingCaptureReadiness::joinedList(c.names), c.joined);
    }
}

TEST(MeetingCaptureReadinessTests, TheReadyDetailIsTheAudioSourcesText) {
    const MeetingCaptureReadiness ready(
        summary(PermissionStatus::granted, PermissionStatus::granted), true,
        AppDistributionChannel::direct, readyEngine());
    // The pair test above expects a lead-in plus the standard plan's detail for the same inputs,
    // so the two sources must stay equal to this text.
    EXPECT_EQ(ready.detail, AudioSourcePresentationSupport::meetingCaptureReadyDetail());
    // A ready engine is not carried along; the next test expects a value here when the engine is
    // what stands in the way.
    EXPECT_FALSE(ready.engine.has_value());
}

TEST(MeetingCaptureReadinessTests, AnEngineThatCannotTranscribeIsNeverReady) {
    struct Case {
        const char* name;
        DictationEngineReadiness engine;
        DictationEngineReadiness::Fix fix;
    };
    // A damaged download needs the same fix as no download at all, while the cloud engine needs a
    // key and no model.
    const Case cases[] = {
        {"no model", engine(false), DictationEngineReadiness::Fix::downloadModel},
        {"damaged model", engine(true, true), DictationEngineReadiness::Fix::downloadModel},
        {"cloud without key", engine(false, false, TranscriptionBackend::cloudOpenAI),
         DictationEngineReadiness::Fix::addAPIKey},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Guards the helper: with an engine that can transcribe, the expectations below would not
        // apply, so the test stops here instead of failing on each of them.
        ASSERT_FALSE(c.engine.canTranscribe());
        const MeetingCaptureReadiness readiness(
            summary(PermissionStatus::granted, PermissionStatus::granted), true,
            AppDistributionChannel::direct, c.engine);
        EXPECT_EQ(readiness.state, MeetingCaptureReadiness::State::engineSetupRequired());
        // Headline and detail are the engine's own words, passed on unchanged.
        EXPECT_EQ(readiness.headline, c.engine.headline());
        EXPECT_EQ(readiness.detail, c.engine.detail());
        // The search is case-sensitive and also matches inside words, so an engine headline
        // containing "already" would fail here too.
        EXPECT_FALSE(readiness.headline.contains(QStringLiteral("ready")));
        EXPECT_FALSE(readiness.detail.contains(MeetingFirstValuePlan::standard().detail));
        EXPECT_TRUE(readiness.needsAttention);
        // Has to be an ASSERT, because the next line dereferences the optional, which is undefined
        // when it is empty.
        ASSERT_TRUE(readiness.engine.has_value());
        EXPECT_EQ(readiness.engine->fix(), c.fix);

        // Missing permissions still come first: capture cannot run at all.
        const MeetingCaptureReadiness blocked(
            summary(PermissionStatus::denied, PermissionStatus::granted), true,
            AppDistributionChannel::direct, c.engine);
        EXPECT_EQ(blocked.state.kind, Kind::liveCaptureNeedsPermissions);
    }
}

} // namespace
} // namespace velmora
