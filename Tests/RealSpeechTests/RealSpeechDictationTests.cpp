// Real speech dictated by the real program from its hotkey, on X11 and on a
// sway session: espeak-ng's sentences play into the test microphone while
// the program records with the base.en model, and the text lands in the
// focused window. Each take is judged by RealSpeechTake. Both run on a sound
// server of their own, whose microphone hears only the sentence, and the X11
// one on an X server of its own: no other test's sounds or windows reach
// them.
#include "HotkeyDictationRig.h"
#include "RealSpeechTake.h"
#include "Support/Desktop/PasteTargetProcess.h"
#include "Support/Desktop/PasteTargetWindow.h"
#include "Support/DictatingInstance.h"
#include "Support/DictatingInstanceSettings.h"
#include "Support/EventLoopWait.h"
#include "Support/InterruptedTake.h"
#include "Support/LibraryTake.h"
#include "Support/LoadScaledTime.h"
#include "Support/PrivatePipeWireServer.h"
#include "Support/PrivatePulseServer.h"
#include "Support/PrivateXServer.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/ScopedEnvironmentVariable.h"
#include "Support/SharedCoreLoad.h"
#include "Support/Wayland/SwayHotkeySession.h"
#include "Support/Wayland/UserChordKeyboard.h"
#include "Support/Wayland/WaylandTestTarget.h"
#include "VelmoraCore/Platform/Wayland/WaylandActiveToplevelReader.h"
#include "VelmoraCore/Platform/Wayland/WaylandConnection.h"

#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <span>
#include <type_traits>
#include <vector>

namespace dantrel::test {
namespace {

using namespace std::chrono_literals;
using velmora::HotkeyInteractionBehavior;

const QString launchedLine = QStringLiteral("Velmora launched successfully");

Q_LOGGING_CATEGORY(realSpeechLog, "dantrel.test.realspeech")

// Not a test of its own: the window the X11 takes land in, started as a
// separate process of this program. Skipped otherwise.
TEST(PasteTargetProgram, RunsOnlyWhenStartedByADictationTest) {
    if (!qEnvironmentVariableIsSet(PasteTargetProcess::modeVariable)) {
        GTEST_SKIP() << "started only as the dictation tests' target application";
    }
    PasteTargetWindow window;
    EXPECT_EQ(window.run(), 0);
}

#define ASSERT_REFERENCES_READY()                                                                  \
    ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(RealSpeechTake::modelId),               \
                             RealSpeechCache::fasterWhisperModel(QStringLiteral("base.en")),       \
                             RealSpeechCache::python(), RealSpeechCache::whisperCli())

// The sentences of the X11 takes: names and numbers, three voices and speeds.
constexpr qsizetype x11Sentences[] = {0, 1, 2};
// The sway take's: two sentences with a pause between them.
constexpr qsizetype waylandSentence = 3;

// The sentences dictated from the X11 hotkey into the paste target, on the
// sound server PULSE_SERVER names, each played while the program records and
// stopped by the hotkey as `until` says; `place` names the run in the figures.
void dictateOnX11(std::span<const qsizetype> sentences, RealSpeechTake::Return until,
                  const QString& place) {
    // No window manager there to keep Alt+Space.
    const PrivateXServer display;
    ASSERT_TRUE(display.isRunning()) << "Xvfb did not start";
    const ScopedEnvironmentVariable displayName("DISPLAY", display.displayName().toUtf8());
    const ScopedEnvironmentVariable session("XDG_SESSION_TYPE", "x11");
    const ScopedEnvironmentVariable xcb("QT_QPA_PLATFORM", "xcb");
    storeDictatingInstanceSettings(HotkeyInteractionBehavior::toggle, std::nullopt, false);
    RealSpeechTake::storeSettings();
    PasteTargetProcess target;
    ASSERT_TRUE(target.waitUntilReady());
    ASSERT_TRUE(target.activate());
    const AltSpaceUser user;
    ASSERT_TRUE(user.isOpen());

    DictatingInstance instance(QStringLiteral("real-speech-x11.log"));
    ASSERT_TRUE(instance.start(QProcessEnvironment::systemEnvironment()));
    ASSERT_TRUE(instance.waitForLog(launchedLine, 1, loadScaled(30s)))
        << instance.log().toStdString();
    ASSERT_TRUE(runEventLoopUntil([&] { return user.isTakenElsewhere(); }, loadScaled(20s)))
        << "the program did not take Alt+Space";

    const QTemporaryDir folder;
    qsizetype started = 0;
    for (const qsizetype index : sentences) {
        const RealSpeechTake take(SpokenSentence::englishDictation().at(index), folder.path());
        SCOPED_TRACE(take.sentence().voice.toStdString());
        ASSERT_TRUE(take.isSpoken());
        ASSERT_TRUE(target.request("field", "OK"));
        const std::size_t before = LibraryTake::inTheLibrary().size();

        const std::optional<QString> prompt = RealSpeechTake::promptForTheFocusedWindow();
        user.tap();
        ASSERT_TRUE(instance.waitForLog(InterruptedTake::startedLine, ++started, loadScaled(20s)))
            << instance.log().toStdString();
        QString error;
        ASSERT_TRUE(take.playInto(instance, error, until)) << error.toStdString();
        user.tap();

        const std::optional<LibraryTake> record = waitForNewRecord(before);
        ASSERT_TRUE(record) << instance.log().toStdString();
        // The field's text once it is the record's, else the last it showed.
        QString delivered;
        while (delivered != record->text) {
            const std::optional<QByteArray> line = target.waitForLine("TEXT ", loadScaled(15s));
            if (!line) {
                break;
            }
            delivered = QString::fromUtf8(*line);
        }
        take.judge(delivered, *record, prompt, place);
    }
}

TEST(RealSpeechDictationTest, SpokenSentencesLandInTheFocusedX11Window) {
    ASSERT_REFERENCES_READY();
    const PrivateTestMicrophone microphone;
    ASSERT_TRUE(microphone.isRunning()) << "PulseAudio did not start";
    dictateOnX11(x11Sentences, RealSpeechTake::Return::onceTheTakeHoldsIt, QStringLiteral("X11"));
}

// The same on a busy machine, stopped the moment the sentence has played, as
// a user lets go after the last word: on PulseAudio and on PipeWire's
// PulseAudio server, with stress-ng on the cores of the server and the
// program. The take still holds the whole sentence, first and last word. One
// sentence each: decoding on two busy cores is slow.
template <typename Server>
void dictateUnderLoad(const QString& place) {
    if (!SharedCoreLoad::isInstalled()) {
        GTEST_SKIP() << "stress-ng is not installed";
    }
    if constexpr (std::is_same_v<Server, PrivatePipeWireServer>) {
        if (!Server::isInstalled()) {
            GTEST_SKIP() << "pipewire, wireplumber or pipewire-pulse is not installed";
        }
    }
    ASSERT_REFERENCES_READY();
    std::unique_ptr<Server> server;
    if constexpr (std::is_same_v<Server, PrivatePulseServer>) {
        server = std::make_unique<Server>(Server::Microphone::theSpeaker);
    } else {
        server = std::make_unique<Server>();
    }
    ASSERT_TRUE(server->isRunning()) << "the sound server did not start";
    const ScopedEnvironmentVariable address("PULSE_SERVER", server->serverAddress().toUtf8());
    const ScopedEnvironmentVariable sink("DANTREL_TEST_SINK", Server::speakerName().toUtf8());
    const SharedCoreLoad load(server->processIds());
    ASSERT_TRUE(load.isRunning());
    // The names-and-numbers sentence: its first and last words are names.
    dictateOnX11(std::span(x11Sentences).first(1), RealSpeechTake::Return::onceItHasPlayed, place);
}

TEST(RealSpeechDictationTest, SentencesStoppedAsTheyEndKeepTheirLastWordsOnABusyPulseAudio) {
    dictateUnderLoad<PrivatePulseServer>(QStringLiteral("X11, PulseAudio under load"));
}

TEST(RealSpeechDictationTest, SentencesStoppedAsTheyEndKeepTheirLastWordsOnABusyPipeWire) {
    dictateUnderLoad<PrivatePipeWireServer>(QStringLiteral("X11, PipeWire under load"));
}

TEST(RealSpeechDictationTest, ASpokenSentenceLandsInTheFocusedWaylandWindow) {
    if (!HeadlessSway::isInstalled()) {
        GTEST_SKIP() << "sway is not installed (scripts/setup.sh installs it)";
    }
    ASSERT_REFERENCES_READY();
    const PrivateTestMicrophone microphone;
    ASSERT_TRUE(microphone.isRunning()) << "PulseAudio did not start";
    SwayHotkeySession session(HotkeyInteractionBehavior::automatic,
                              [] { RealSpeechTake::storeSettings(); });
    if (session.bindingsCannotReachTheInstance()) {
        GTEST_SKIP() << session.failure().toStdString();
    }
    ASSERT_TRUE(session.isRunning()) << session.failure().toStdString();
    WaylandTestTarget target(session.sway(), QStringLiteral("org.dantrel.WaylandTestTarget"));
    ASSERT_TRUE(target.waitUntilFocused()) << target.errors().toStdString();
    UserChordKeyboard keyboard(session.sway());
    ASSERT_TRUE(keyboard.isOpen());

    const QTemporaryDir folder;
    const RealSpeechTake take(SpokenSentence::englishDictation().at(waylandSentence),
                              folder.path());
    ASSERT_TRUE(take.isSpoken());
    // The window as the instance sees it: none in front on sway's Xwayland,
    // the activated toplevel on the compositor's list.
    const velmora::WaylandActiveToplevelReader toplevels(
        std::make_shared<velmora::WaylandConnection>(realSpeechLog(), session.sway().socketPath()),
        realSpeechLog());
    const std::optional<QString> prompt = RealSpeechTake::promptForTheFocusedWindow(
        session.displayName(), [&toplevels] { return toplevels.activeWindow(); });
    const std::size_t before = LibraryTake::inTheLibrary().size();
    // Held for the whole sentence: push-to-talk records until the release.
    ASSERT_TRUE(keyboard.pressAltSpace());
    ASSERT_TRUE(session.waitForLog(InterruptedTake::startedLine, 1, loadScaled(20s)))
        << session.log().toStdString();
    QString error;
    ASSERT_TRUE(take.playInto(session.instance(), error)) << error.toStdString();
    ASSERT_TRUE(keyboard.releaseAltSpace());

    const std::optional<LibraryTake> record = waitForNewRecord(before);
    ASSERT_TRUE(record) << session.log().toStdString();
    ASSERT_TRUE(target.waitForPastes(1, loadScaled(30s))) << session.log().toStdString();
    take.judge(target.pastes().last(), *record, prompt, QStringLiteral("Wayland"));
}

} // namespace
} // namespace dantrel::test
