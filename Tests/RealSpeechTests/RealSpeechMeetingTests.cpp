// A conversation of two voices through a live meeting: one speaker into the
// meeting microphone, the other played as the system's sound, captured by
// the program's own session from a sound server of the test's own (no other
// test's sounds reach its system track), each saved track transcribed with
// the active local model and the meeting summarised.
#include "Support/EventLoopWait.h"
#include "Support/PrivatePulseServer.h"
#include "Support/PulseTestDevices.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenScript.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Velmora/App/AppMeetingPostProcessorFactory.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCore/Meetings/Presentation/MeetingPresentationSupport.h"
#include "VelmoraCoreTests/Platform/LiveMeetingSounds.h"
#include "VelmoraTests/Models/AppStateHarness.h"

#include <QPointer>
#include <QProcess>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace velmora {
namespace {
namespace realSpeechMeetingTests {

using dantrel::test::RealSpeechCache;
using dantrel::test::ReferenceRecognizers;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using namespace std::chrono_literals;

// The same English base model under the names the two recognizers know it by. Change both
// together, and the model name checked in SetUp with them, or the printed rates would compare
// different models.
const QString modelId = QStringLiteral("ggml-base.en");
const QString peerModel = QStringLiteral("base.en");
// Dantrel may be worse than whisper.cpp's own program on the same audio by
// at most this much.
constexpr double werMargin = 0.01;

// Who says what: the first speaker sits at the microphone, the second is
// heard from the call.
struct Side {
    // The script's number for this voice, which picks both its WAVE file and the reference text
    // its transcript is scored against.
    int speaker;
    // The kind of saved asset that judge looks up to hand the reference recognizers the very file
    // the meeting kept.
    MeetingAssetKind track;
    const char* label;
};
// The order matters: the test pairs transcript 0 with the first entry and transcript 1 with the
// second, so the microphone's transcript has to come before the system's.
constexpr Side sides[] = {
    {0, MeetingAssetKind::microphone, "You"},
    {1, MeetingAssetKind::systemAudio, "Remote/System"},
};

// Its system device is the default output of a sound server of its own.
class RealSpeechMeetingTest : public testing::Test {
protected:
    void SetUp() override {
        // The fixture's members are built before SetUp runs, so a server that failed to start is
        // reported here, ahead of the failures that would follow from it.
        ASSERT_TRUE(soundServer_.isRunning()) << "PulseAudio did not start";
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(modelId),
                                 RealSpeechCache::fasterWhisperModel(peerModel),
                                 RealSpeechCache::python(), RealSpeechCache::whisperCli());
        ASSERT_TRUE(script_.composeTracks({trackFile(0), trackFile(1)}))
            << "espeak-ng could not speak the conversation";
        // The model file has to be in place before the rescan, and the rescan done before the
        // state is made, for the state to come up with this model; the assertion on the model name
        // below catches a different one.
        harness_.placeModelFile(modelId, RealSpeechCache::whisperModel(modelId));
        harness_.rescan();
        // The meeting microphone chosen in the settings.
        AudioSourceConfiguration microphone =
            AudioSourceConfiguration::defaultFor(AudioCaptureIntent::meetingMicrophone);
        microphone.source =
            AudioSourceIdentity{.coreAudioDeviceID = std::nullopt,
                                .deviceUID = std::nullopt,
                                .avCaptureUniqueID = microphoneDevices_.microphoneName(),
                                .displayName = microphoneDevices_.microphoneName()};
        harness_.preferences.setAudioSourceConfiguration(microphone,
                                                         AudioCaptureIntent::meetingMicrophone);
        harness_.makeState();
        test::AppStateHarness::settle();
        ASSERT_EQ(harness_.state->currentFileTranscriptionModelName(),
                  QStringLiteral("Base (English)"));
        // As the program installs it once its services run.
        session().setPostProcessorFactory(makeAppMeetingPostProcessorFactory(
            QPointer<AppState>(harness_.state.get()), harness_.defaults, *harness_.meetingStore,
            *harness_.languageModelTransport));
    }

    MeetingLiveCaptureSession& session() { return *harness_.meetingCapture; }

    // SetUp writes the voices to these paths and playConversation plays them back, so both go
    // through this one function: speaker 1 is speaker-1.wav in the harness's folder.
    QString trackFile(int speaker) const {
        return harness_.folder.filePath(QStringLiteral("speaker-%1.wav").arg(speaker));
    }

    // Both speakers at once, each into their own device, to the end.
    void playConversation() {
        QProcess user;
        QProcess remote;
        user.start(QStringLiteral("paplay"),
                   {QStringLiteral("--device=") + microphoneDevices_.sinkName(), trackFile(0)});
        remote.start(QStringLiteral("paplay"),
                     {QStringLiteral("--device=") + systemDevices_.sinkName(), trackFile(1)});
        // Waiting in the event loop, not in QProcess::waitForFinished, lets events be handled
        // while the sound plays, and the players' states change through it too. The loop ends only
        // when both have stopped, as one voice may finish well before the other.
        ASSERT_TRUE(runEventLoopUntil(
            [&] {
                return user.state() == QProcess::NotRunning &&
                       remote.state() == QProcess::NotRunning;
            },
            300s));
        for (QProcess* player : {&user, &remote}) {
            EXPECT_EQ(player->exitCode(), 0) << player->readAllStandardError().toStdString();
        }
    }

    // Failed ends the wait as ready does, so a broken run is reported at once and not after ten
    // minutes; the caller has to check which it was. The id must be of a meeting in the store,
    // since the result is dereferenced unchecked. The record is returned by value, as it stands
    // when the wait ends.
    MeetingCaptureRecord waitUntilProcessed(const QUuid& id) {
        EXPECT_TRUE(runEventLoopUntil(
            [&] {
                // The record is fetched anew on each pass, so the status seen is the store's
                // current one.
                const MeetingCaptureStatus status = harness_.meetingStore->meeting(id)->status();
                return status == MeetingCaptureStatus::ready ||
                       status == MeetingCaptureStatus::failed;
            },
            600s));
        return *harness_.meetingStore->meeting(id);
    }

    // Scores against this speaker's words alone, so words of the other voice that leak into the
    // track count as errors. A negative rate means the measurement itself failed, with the reason
    // in error.
    double rate(int speaker, const QString& hypothesis) const {
        QString error;
        const double wer = dantrel::test::wordErrorRate(script_.text(speaker), hypothesis, error);
        EXPECT_GE(wer, 0.0) << error.toStdString();
        return wer;
    }

    // Dantrel's words of one saved track judged against whisper-cli on the
    // same file, with Dantrel's thread count; faster-whisper's figure is
    // printed, not judged.
    void judge(const Side& side, const MeetingCaptureRecord& meeting,
               const MeetingTranscriptArtifact& transcript) {
        // Kept in a local because the iterator found below points into this list.
        const QList<MeetingAsset> assets = meeting.assets();
        const auto asset = std::ranges::find(assets, side.track, &MeetingAsset::kind);
        ASSERT_NE(asset, assets.end());
        const QString file = asset->identifier;
        QString error;
        ReferenceRecognizers::WhisperCliOptions options;
        options.threads = WhisperDecodingParameters::decodingThreadCount();
        options.language = QStringLiteral("en");
        const auto cli = ReferenceRecognizers::whisperCli(RealSpeechCache::whisperModel(modelId),
                                                          file, options, error);
        // Fatal, unlike the check on faster-whisper below: whisper-cli's rate is the bound Dantrel
        // is held to, while the other figure is only printed, as 1.0 when there is none.
        ASSERT_TRUE(cli) << error.toStdString();
        const auto peer =
            ReferenceRecognizers::fasterWhisper(RealSpeechCache::fasterWhisperModel(peerModel),
                                                file, options.threads, QStringLiteral("en"), error);
        EXPECT_TRUE(peer) << error.toStdString();
        const double wer = rate(side.speaker, transcript.text);
        const double cliWer = rate(side.speaker, cli->text);
        std::printf("[ figures  ] %s track: Dantrel WER %.4f, whisper-cli %.4f, "
                    "faster-whisper %.4f\n",
                    side.label, wer, cliWer, peer ? rate(side.speaker, peer->text) : 1.0);
        // The bound relative to whisper-cli is not enough alone: if the track were ruined, both
        // might score 0.90 and agree. Below that ceiling the margin decides: with whisper-cli at
        // 0.0400, Dantrel passes up to 0.0500.
        EXPECT_LT(wer, 0.5) << transcript.text.toStdString();
        EXPECT_LE(wer, cliWer + werMargin) << transcript.text.toStdString();
    }

    const dantrel::test::SpokenScript script_ = dantrel::test::SpokenScript::englishConversation();
    // The order of the members from here on is part of the setup. The server must run before its
    // address goes into PULSE_SERVER, the variable must be set before the devices are made, and
    // the system device must exist before it becomes the default sink. Destruction runs in
    // reverse, so the harness, declared last, goes first, while the server and devices are still
    // there.
    dantrel::test::PrivatePulseServer soundServer_;
    dantrel::test::ScopedEnvironmentVariable soundServerAddress_{
        "PULSE_SERVER", soundServer_.serverAddress().toUtf8()};
    dantrel::test::PulseTestDevices systemDevices_;
    dantrel::test::PulseTestDevices microphoneDevices_;
    test::ScopedDefaultSink defaultSink_{systemDevices_.sinkName()};
    test::AppStateHarness harness_;
};

TEST_F(RealSpeechMeetingTest, EachVoiceIsTranscribedFromItsOwnTrackAndTheMeetingSummarised) {
    runTask(
        session().start(QStringLiteral("Campaign sync"), BuiltInMeetingTemplates::standup().id));
    ASSERT_EQ(session().phase(), MeetingLiveCapturePhase::capturing)
        << session().lastErrorMessage().value_or(QString()).toStdString();
    // Taken while the meeting is still capturing, since it is needed after the stop to find the
    // record.
    const QUuid id = *session().activeMeetingID();
    playConversation();
    runTask(session().stop());
    ASSERT_EQ(session().lastErrorMessage(), std::nullopt);

    const MeetingCaptureRecord meeting = waitUntilProcessed(id);
    ASSERT_EQ(meeting.status(), MeetingCaptureStatus::ready)
        << meeting.failureReason.value_or(QString()).toStdString();
    EXPECT_EQ(meeting.failureReason, std::nullopt);
    const QList<MeetingTranscriptArtifact> transcripts = meeting.transcriptArtifacts();
    // Fatal, because the loop below indexes sides by the transcript's position.
    ASSERT_EQ(transcripts.size(), std::size(sides));
    for (qsizetype index = 0; index < transcripts.size(); ++index) {
        const Side& side = sides[index];
        SCOPED_TRACE(side.label);
        EXPECT_EQ(transcripts[index].sourceLabel, QString::fromLatin1(side.label));
        judge(side, meeting, transcripts[index]);
    }
    const QList<SpeakerRatio> talkTime =
        MeetingPresentationSupport::computeSpeakerRatios(transcripts);
    ASSERT_EQ(talkTime.size(), 2);
    for (const SpeakerRatio& speaker : talkTime) {
        // Guards against a track that holds next to nothing: a speaker with a ratio of 0.1 fails
        // even if the few words heard were right.
        EXPECT_GT(speaker.ratio, 0.2) << speaker.label.toStdString();
    }

    // The summary and the action items come from what was said: without a
    // language model the keywords of a commitment pick them out.
    ASSERT_EQ(meeting.summaryArtifacts().size(), 1);
    const MeetingSummaryArtifact summary = meeting.summaryArtifacts()[0];
    EXPECT_FALSE(summary.summaryText.trimmed().isEmpty());
    const auto mentions = [](const QString& text, const char* words) {
        return text.contains(QLatin1String(words), Qt::CaseInsensitive);
    };
    // Both phrases must be in the same item. Looking for fragments and not the whole sentence
    // leaves room for a misheard word elsewhere in it.
    EXPECT_TRUE(std::ranges::any_of(summary.actionItems, [&](const QString& item) {
        return mentions(item, "need to") && mentions(item, "report");
    })) << summary.actionItems.join(QLatin1Char('\n')).toStdString();
    // The meeting's own list of action items, checked apart from the summary's and for a different
    // commitment.
    const QList<MeetingActionItem> actionItems = meeting.actionItems();
    EXPECT_TRUE(std::ranges::any_of(actionItems, [&](const MeetingActionItem& item) {
        return mentions(item.text, "follow up") && mentions(item.text, "printing");
    })) << meeting.actionItemsStorage.toStdString();
    for (const char* word : {"landing page", "workshop"}) {
        EXPECT_TRUE(mentions(meeting.searchableText, word)) << word;
    }
}

} // namespace realSpeechMeetingTests
} // namespace
} // namespace velmora
