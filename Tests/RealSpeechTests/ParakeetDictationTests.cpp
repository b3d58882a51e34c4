// Real speech with Parakeet v3 as the user's engine: dictated by the real
// program from its hotkey on X11 and on a sway session, and a live meeting's
// two tracks. The program finds the model folder where a user's download
// puts it. Every text is judged beside the Parakeet reference on the samples
// the program's recognizer read from the audio it kept.
#include "HotkeyDictationRig.h"
#include "Kestrune/Shared/Audio/AudioConverter.h"
#include "RealSpeechTake.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/DictatingInstance.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/InterruptedTake.h"
#include "Support/LibraryTake.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePulseServer.h"
#include "Support/PrivateXServer.h"
#include "Support/PulseTestDevices.h"
#include "Support/RealSpeech/ParakeetReference.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/SpokenScript.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "Support/RunTask.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/WavFileWriter.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "Velmora/App/AppMeetingPostProcessorFactory.h"
#include "VelmoraCore/Engines/Parakeet/ParakeetModelManager.h"
#include "VelmoraCore/Library/Meetings/BuiltInMeetingTemplates.h"
#include "VelmoraCoreTests/Platform/LiveMeetingSounds.h"
#include "VelmoraTests/Models/AppStateHarness.h"

#include <QPointer>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <span>

namespace dantrel::test {
namespace {
namespace parakeetDictationTests {

using namespace std::chrono_literals;
using velmora::HotkeyInteractionBehavior;

const QString launchedLine = QStringLiteral("Velmora launched successfully");
// How far the program's word error rate may lie from the reference's.
constexpr double rateTolerance = 0.01;

#define ASSERT_PARAKEET_READY()                                                                    \
    ASSERT_REAL_SPEECH_READY(                                                                      \
        RealSpeechCache::parakeetPython(), RealSpeechCache::parakeetCheckpoint(),                  \
        RealSpeechCache::parakeetModelsRoot() + QStringLiteral("/parakeet-tdt-0.6b-v3"))

// The cached model folder linked into modelsRoot under the name a download
// gives it, as if the user had downloaded it there.
void linkParakeetModelFolder(const std::filesystem::path& modelsRoot) {
    const std::filesystem::path cached =
        std::filesystem::path(RealSpeechCache::parakeetModelsRoot().toStdString()) /
        "parakeet-tdt-0.6b-v3";
    std::filesystem::create_directories(modelsRoot);
    const std::filesystem::path link = modelsRoot / cached.filename();
    std::filesystem::remove(link);
    std::filesystem::create_directory_symlink(cached, link);
}

// The user's settings for a Parakeet dictation beside those of the dictating
// instance: Parakeet chosen as the engine, its model where the package keeps
// its models ($XDG_DATA_HOME/Kestrune/Models), and the sound server's default
// input. The generated Whisper model stays active: a dictation that went to
// Whisper instead would type its "hello".
void storeParakeetSettings() {
    linkParakeetModelFolder(
        std::filesystem::path(
            QStandardPaths::writableLocation(QStandardPaths::GenericDataLocation).toStdString()) /
        "Kestrune" / "Models");
    RealSpeechTake::storeInputSettings();
    velmora::UserDefaultsStore(velmora::UserDefaultsStore::standardFilePath())
        .setString(QString(velmora::AppPreferencesKeys::transcriptionEnginePreference),
                   velmora::toRawValue(velmora::TranscriptionEnginePreference::parakeet));
}

// What the program heard of a spoken sentence and the audio it kept.
struct HeardSentence {
    QString sentence;
    QString label;
    // The text the program gave: the window's for a dictation, the track's
    // transcript for a meeting.
    QString heard;
    std::filesystem::path kept;
    // The recognizer's text before the clean-up, where the record keeps it.
    std::optional<QString> raw = std::nullopt;
};

// The samples the program's recognizer reads from a kept file (its own
// conversion to 16 kHz mono), written where the reference can read them.
QString recognizerInput(const std::filesystem::path& kept, const QString& folder, int index) {
    const QString path = folder + QStringLiteral("/recognized-%1.wav").arg(index);
    writeWavFile(path.toStdString(), {.sampleRate = 16000,
                                      .channelCount = 1,
                                      .samples = kestrune::AudioConverter().resampleAudioFile(kept),
                                      .sampleFormat = WavSampleFormat::float32});
    return path;
}

// How a text's word error rate against its sentence is held to the
// reference's on the same samples. A take the recognizer reads in one window
// is decoded as the reference decodes it: the rates lie within
// rateTolerance. A long track is cut into chunks the reference does not cut,
// which moves a word either way (a number written out, a sentence's end): the
// program may be no more than rateTolerance worse.
enum class Bound { asTheReference, noWorseThanTheReference };

// The takes judged beside the reference. Run once the program's model is
// gone: one 0.6B model in memory at a time.
void judgeBesideTheReference(const QList<HeardSentence>& takes, Bound bound) {
    const QTemporaryDir folder;
    QStringList inputs;
    for (qsizetype index = 0; index < takes.size(); ++index) {
        inputs.append(recognizerInput(takes[index].kept, folder.path(), int(index)));
    }
    QString error;
    const auto reference =
        ParakeetReference::transcribe(inputs, ParakeetReference::threadsForThisMachine(), error);
    ASSERT_TRUE(reference.has_value()) << error.toStdString();
    QList<std::pair<QString, QString>> pairs;
    for (qsizetype index = 0; index < takes.size(); ++index) {
        pairs << std::pair{takes[index].sentence, takes[index].heard}
              << std::pair{takes[index].sentence, reference->at(index).text};
    }
    const auto rates = wordErrorRates(pairs, error);
    ASSERT_TRUE(rates.has_value()) << error.toStdString();
    for (qsizetype index = 0; index < takes.size(); ++index) {
        const HeardSentence& take = takes[index];
        const double program = rates->at(2 * index);
        const double library = rates->at(2 * index + 1);
        std::printf("%s: WER program %.4f reference %.4f\n  sentence:  %s\n  program:   %s\n  "
                    "raw:       %s\n  reference: %s\n",
                    qUtf8Printable(take.label), program, library, qUtf8Printable(take.sentence),
                    qUtf8Printable(take.heard), qUtf8Printable(take.raw.value_or(take.heard)),
                    qUtf8Printable(reference->at(index).text));
        testing::Test::RecordProperty((take.label + QStringLiteral(".program")).toStdString(),
                                      QString::number(program, 'f', 4).toStdString());
        testing::Test::RecordProperty((take.label + QStringLiteral(".reference")).toStdString(),
                                      QString::number(library, 'f', 4).toStdString());
        const double lowest = bound == Bound::asTheReference ? library - rateTolerance : 0.0;
        EXPECT_GE(program, lowest) << take.label.toStdString();
        EXPECT_LE(program, library + rateTolerance)
            << take.label.toStdString() << "\nprogram:   " << take.heard.toStdString()
            << "\nreference: " << reference->at(index).text.toStdString();
        EXPECT_LT(program, 0.5) << take.heard.toStdString();
    }
}

// A dictation's record is a finished take whose text reached the window and
// whose audio is kept.
void expectDelivered(const QString& delivered, const LibraryTake& record, const QString& log) {
    EXPECT_FALSE(record.failure) << record.text.toStdString() << "\n" << log.toStdString();
    EXPECT_FALSE(delivered.isEmpty());
    EXPECT_EQ(delivered, record.text);
    EXPECT_TRUE(record.audio) << "the record keeps no audio";
}

// The X11 takes: names and numbers, three voices and speeds; the sway take
// two sentences with a pause between them.
constexpr qsizetype x11Sentences[] = {0, 1, 2};
constexpr qsizetype waylandSentence = 3;

class ParakeetDictationTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_PARAKEET_READY();
        ASSERT_TRUE(microphone_.isRunning()) << "PulseAudio did not start";
    }

    const PrivateTestMicrophone microphone_;
    const QTemporaryDir folder_;
};

TEST_F(ParakeetDictationTest, SpokenSentencesLandInTheFocusedX11Window) {
    QList<HeardSentence> heard;
    {
        // No window manager there to keep Alt+Space.
        const PrivateXServer display;
        ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
        const ScopedEnvironmentVariable displayName("DISPLAY", display.displayName().toUtf8());
        const ScopedEnvironmentVariable session("XDG_SESSION_TYPE", "x11");
        const ScopedEnvironmentVariable xcb("QT_QPA_PLATFORM", "xcb");
        storeDictatingInstanceSettings(HotkeyInteractionBehavior::toggle, std::nullopt, false);
        storeParakeetSettings();
        PasteTargetProcess target;
        ASSERT_TRUE(target.waitUntilReady());
        ASSERT_TRUE(target.activate());
        const AltSpaceUser user;
        ASSERT_TRUE(user.isOpen());

        DictatingInstance instance(QStringLiteral("parakeet-x11.log"));
        ASSERT_TRUE(instance.start(QProcessEnvironment::systemEnvironment()));
        ASSERT_TRUE(instance.waitForLog(launchedLine, 1, loadScaled(30s)))
            << instance.log().toStdString();
        ASSERT_TRUE(runEventLoopUntil([&] { return user.isTakenElsewhere(); }, loadScaled(20s)))
            << "the program did not take Alt+Space";

        qsizetype started = 0;
        for (const qsizetype index : x11Sentences) {
            const RealSpeechTake take(SpokenSentence::englishDictation().at(index), folder_.path());
            SCOPED_TRACE(take.sentence().voice.toStdString());
            ASSERT_TRUE(take.isSpoken());
            ASSERT_TRUE(target.request("field", "OK"));
            const std::size_t before = LibraryTake::inTheLibrary().size();
            user.tap();
            ASSERT_TRUE(
                instance.waitForLog(InterruptedTake::startedLine, ++started, loadScaled(20s)))
                << instance.log().toStdString();
            QString error;
            ASSERT_TRUE(take.playInto(instance, error)) << error.toStdString();
            user.tap();

            // The first take also loads the model.
            const std::optional<LibraryTake> record = waitForNewRecord(before);
            ASSERT_TRUE(record) << instance.log().toStdString();
            // The field's text once it is the record's, else the last it
            // showed.
            QString delivered;
            while (delivered != record->text) {
                const std::optional<QByteArray> line = target.waitForLine("TEXT ", loadScaled(15s));
                if (!line) {
                    break;
                }
                delivered = QString::fromUtf8(*line);
            }
            expectDelivered(delivered, *record, instance.log());
            ASSERT_TRUE(record->audio);
            heard.append({take.sentence().text, QStringLiteral("X11.") + take.sentence().voice,
                          record->text, *record->audio, record->rawText});
        }
    }
    judgeBesideTheReference(heard, Bound::asTheReference);
}

TEST_F(ParakeetDictationTest, ASpokenSentenceLandsInTheFocusedWaylandWindow) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    const RealSpeechTake take(SpokenSentence::englishDictation().at(waylandSentence),
                              folder_.path());
    ASSERT_TRUE(take.isSpoken());
    QList<HeardSentence> heard;
    {
        SwayHotkeySession session(HotkeyInteractionBehavior::automatic, storeParakeetSettings);
        if (session.bindingsCannotReachTheInstance()) {
            GTEST_SKIP() << session.failure().toStdString();
        }
        ASSERT_TRUE(session.isRunning()) << session.failure().toStdString();
        WaylandTestTarget target(session.sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
        ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
        UserChordKeyboard keyboard(session.sway());
        ASSERT_TRUE(keyboard.isOpen());

        const std::size_t before = LibraryTake::inTheLibrary().size();
        // Held for the whole sentence: push-to-talk records until the
        // release.
        ASSERT_TRUE(keyboard.pressAltSpace());
        ASSERT_TRUE(session.waitForLog(InterruptedTake::startedLine, 1, loadScaled(20s)))
            << session.log().toStdString();
        QString error;
        ASSERT_TRUE(take.playInto(session.instance(), error)) << error.toStdString();
        ASSERT_TRUE(keyboard.releaseAltSpace());

        const std::optional<LibraryTake> record = waitForNewRecord(before);
        ASSERT_TRUE(record) << session.log().toStdString();
        ASSERT_TRUE(target.waitForPastes(1, loadScaled(30s))) << session.log().toStdString();
        expectDelivered(target.pastes().last(), *record, session.log());
        ASSERT_TRUE(record->audio);
        heard.append({take.sentence().text, QStringLiteral("Wayland.") + take.sentence().voice,
                      record->text, *record->audio, record->rawText});
    }
    judgeBesideTheReference(heard, Bound::asTheReference);
}

// A conversation of two voices through a live meeting with Parakeet as the
// engine: one speaker into the meeting microphone, the other played as the
// system's sound, on a sound server of the test's own; each saved track's
// transcript judged beside the reference on that track.
class ParakeetMeetingTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_PARAKEET_READY();
        ASSERT_TRUE(soundServer_.isRunning()) << "PulseAudio did not start";
        ASSERT_TRUE(script_.composeTracks({trackFile(0), trackFile(1)}))
            << "espeak-ng could not speak the conversation";
        linkParakeetModelFolder(harness_.parakeetModelsRoot);
        harness_.parakeetModels = std::make_unique<velmora::ParakeetModelManager>(
            velmora::ParakeetModelManagerEnvironment{.modelsRoot = harness_.parakeetModelsRoot});
        velmora::AudioSourceConfiguration microphone =
            velmora::AudioSourceConfiguration::defaultFor(
                velmora::AudioCaptureIntent::meetingMicrophone);
        microphone.source =
            velmora::AudioSourceIdentity{.coreAudioDeviceID = std::nullopt,
                                         .deviceUID = std::nullopt,
                                         .avCaptureUniqueID = microphoneDevices_.microphoneName(),
                                         .displayName = microphoneDevices_.microphoneName()};
        harness_.preferences.setAudioSourceConfiguration(
            microphone, velmora::AudioCaptureIntent::meetingMicrophone);
        harness_.preferences.setTranscriptionEnginePreference(
            velmora::toRawValue(velmora::TranscriptionEnginePreference::parakeet));
        harness_.makeState();
        velmora::test::AppStateHarness::settle();
        ASSERT_EQ(harness_.state->currentFileTranscriptionBackendDisplayName(),
                  QStringLiteral("Parakeet"));
        // As the program installs it once its services run.
        harness_.meetingCapture->setPostProcessorFactory(
            velmora::makeAppMeetingPostProcessorFactory(
                QPointer<velmora::AppState>(harness_.state.get()), harness_.defaults,
                *harness_.meetingStore, *harness_.languageModelTransport));
    }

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

    const SpokenScript script_ = SpokenScript::englishConversation();
    PrivatePulseServer soundServer_;
    ScopedEnvironmentVariable soundServerAddress_{"PULSE_SERVER",
                                                  soundServer_.serverAddress().toUtf8()};
    PulseTestDevices systemDevices_;
    PulseTestDevices microphoneDevices_;
    velmora::test::ScopedDefaultSink defaultSink_{systemDevices_.sinkName()};
    velmora::test::AppStateHarness harness_;
};

TEST_F(ParakeetMeetingTest, EachVoiceIsTranscribedFromItsOwnTrack) {
    using namespace velmora;
    MeetingLiveCaptureSession& session = *harness_.meetingCapture;
    runTask(session.start(QStringLiteral("Campaign sync"), BuiltInMeetingTemplates::standup().id));
    ASSERT_EQ(session.phase(), MeetingLiveCapturePhase::capturing)
        << session.lastErrorMessage().value_or(QString()).toStdString();
    const QUuid id = *session.activeMeetingID();
    playConversation();
    runTask(session.stop());
    ASSERT_EQ(session.lastErrorMessage(), std::nullopt);
    ASSERT_TRUE(runEventLoopUntil(
        [&] {
            const MeetingCaptureStatus status = harness_.meetingStore->meeting(id)->status();
            return status == MeetingCaptureStatus::ready || status == MeetingCaptureStatus::failed;
        },
        600s));
    const MeetingCaptureRecord meeting = *harness_.meetingStore->meeting(id);
    ASSERT_EQ(meeting.status(), MeetingCaptureStatus::ready)
        << meeting.failureReason.value_or(QString()).toStdString();
    runTask(harness_.parakeetModels->unload());

    // Who says what: the first speaker sits at the microphone, the second is
    // heard from the call.
    const struct {
        int speaker;
        MeetingAssetKind track;
        const char* label;
    } sides[] = {{0, MeetingAssetKind::microphone, "You"},
                 {1, MeetingAssetKind::systemAudio, "Remote/System"}};
    const QList<MeetingTranscriptArtifact> transcripts = meeting.transcriptArtifacts();
    QStringList issues;
    for (const MeetingTranscriptArtifact& transcript : transcripts) {
        for (const TranscriptionQualityIssue& issue : transcript.qualityReport.issues) {
            issues.append(transcript.sourceLabel + QStringLiteral(": ") + issue.message);
        }
    }
    ASSERT_EQ(transcripts.size(), std::size(sides)) << issues.join(u'\n').toStdString();
    const QList<MeetingAsset> assets = meeting.assets();
    QList<HeardSentence> heard;
    for (qsizetype index = 0; index < transcripts.size(); ++index) {
        const auto& side = sides[index];
        EXPECT_EQ(transcripts[index].sourceLabel, QString::fromLatin1(side.label));
        const auto asset = std::ranges::find(assets, side.track, &MeetingAsset::kind);
        ASSERT_NE(asset, assets.end()) << side.label;
        heard.append({script_.text(side.speaker), QStringLiteral("meeting.") + side.label,
                      transcripts[index].text, asset->identifier.toStdString()});
    }
    judgeBesideTheReference(heard, Bound::noWorseThanTheReference);
}

} // namespace parakeetDictationTests
} // namespace
} // namespace dantrel::test
