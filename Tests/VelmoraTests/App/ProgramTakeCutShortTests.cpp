// The real program records from a sound server of the test's own, which dies
// (SIGKILL) or freezes (SIGSTOP) in the middle of a take that nobody stops:
// the take ends on its own, says the sound server stopped and how much it
// kept, whatever the engine makes of what is left, and the library keeps it
// with its audio up to the loss.
#include "App/LinkStartedTake.h"
#include "Services/PrivateDisplayRerun.h"
#include "Support/EventLoopWait.h"
#include "Support/LibraryTake.h"
#include "Support/LoadScaledTime.h"
#include "VelmoraCore/Recording/AudioCaptureManager.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <optional>
#include <vector>

namespace velmora {
namespace {

using namespace std::chrono_literals;
using dantrel::test::loadScaled;
using dantrel::test::PrivatePulseServer;

// "Recording stopped: the sound server stopped (PulseAudio or PipeWire).
// Dantrel kept what it heard (N s)." with N in seconds, one decimal.
const QRegularExpression lossNote(QStringLiteral(
    R"(Recording stopped: the sound server stopped \(PulseAudio or PipeWire\)\. Dantrel kept what it heard \((\d+\.\d) s\)\.)"));

// What a take cut short left: the instance's log, the seconds its note says
// it kept, the seconds its file held when the server went, and the library.
struct CutShortTake {
    QString log;
    double notedSeconds = -1;
    double heldAtTheLoss = -1;
    std::vector<dantrel::test::LibraryTake> library;
};

// Starts a take from a link on a private server, lets it hear `seconds`,
// then `lose`s the server and waits for the take to end by itself; the
// instance is ended afterwards, so the library is read as it left it.
void cutShort(void (PrivatePulseServer::*lose)(), double seconds, CutShortTake& result) {
    test::LinkStartedTake started(QStringLiteral("take-cut-short.log"));
    ASSERT_NO_FATAL_FAILURE(started.start(seconds));
    dantrel::test::DictatingInstance& instance = started.instance();
    const dantrel::test::InterruptedTake& take = started.take();

    (started.server().*lose)();
    result.heldAtTheLoss = take.header().value_or(WavFileHeader{}).heldSeconds();

    // Nobody stops the take: the loss ends it, and the note says so.
    const auto noted = [&] {
        return lossNote.match(instance.log()).hasMatch();
    };
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(noted, loadScaled(20s)))
        << instance.log().toStdString();
    EXPECT_TRUE(instance.log().contains(QStringLiteral("Capture failed during recording: ") +
                                        AudioCaptureManager::soundServerStoppedMessage))
        << instance.log().toStdString();
    result.notedSeconds = lossNote.match(instance.log()).captured(1).toDouble();
    // The take has gone through once the library holds it; the quit that
    // follows keeps what is there.
    ASSERT_TRUE(dantrel::test::runEventLoopUntil(
        [] { return !dantrel::test::LibraryTake::inTheLibrary().empty(); }, loadScaled(30s)))
        << instance.log().toStdString();
    ::kill(static_cast<pid_t>(instance.processId()), SIGTERM);
    ASSERT_EQ(instance.waitForExit(loadScaled(20s)), 0) << instance.log().toStdString();
    result.log = instance.log();
    result.library = dantrel::test::LibraryTake::inTheLibrary();
}

// The seconds of a take in the library.
double secondsOf(const dantrel::test::LibraryTake& take) {
    const std::optional<WavFileHeader> header =
        take.audio ? WavFileHeader::read(*take.audio) : std::nullopt;
    return header && header->sampleRate > 0 ? double(take.frames) / header->sampleRate : -1.0;
}

TEST(ProgramTakeCutShortTest, AServerKilledEarlyInATakeEndsItWithTheNoteAndItsTranscript) {
    // One program per display: a launch beside another test's would hand
    // over to it.
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    CutShortTake cut;
    ASSERT_NO_FATAL_FAILURE(cutShort(&PrivatePulseServer::kill, 0.6, cut));

    ASSERT_EQ(cut.library.size(), 1U) << cut.log.toStdString();
    const dantrel::test::LibraryTake& take = cut.library.front();
    ASSERT_TRUE(take.audio.has_value());
    EXPECT_NEAR(secondsOf(take), cut.notedSeconds, 0.05);
    EXPECT_GE(cut.notedSeconds, 0.6);
    // The generated model hears its word even in so short a take: the
    // transcript comes with the note (an engine that hears nothing, or fails,
    // ends the take with the note as its failure: AppStateMicrophoneLossTest).
    EXPECT_FALSE(take.failure.has_value()) << take.failure->message().toStdString();
    EXPECT_TRUE(take.text.contains(QStringLiteral("hello"), Qt::CaseInsensitive))
        << take.text.toStdString();
}

TEST(ProgramTakeCutShortTest, AServerFrozenMidTakeEndsItAndKeepsTheAudioUpToTheFreeze) {
    if (!dantrel::test::runsOnPrivateDisplay()) {
        return;
    }
    CutShortTake cut;
    ASSERT_NO_FATAL_FAILURE(cutShort(&PrivatePulseServer::stop, 1.5, cut));

    ASSERT_EQ(cut.library.size(), 1U) << cut.log.toStdString();
    const dantrel::test::LibraryTake& take = cut.library.front();
    ASSERT_TRUE(take.audio.has_value());
    // What was heard up to the freeze, and nothing of the time the stream
    // stood silent before the take ended.
    EXPECT_GE(cut.notedSeconds, 1.5);
    EXPECT_NEAR(secondsOf(take), cut.notedSeconds, 0.05);
    EXPECT_LT(cut.notedSeconds, cut.heldAtTheLoss + 0.5) << cut.log.toStdString();
    // The generated model hears its word in it: the take is transcribed.
    EXPECT_FALSE(take.failure.has_value()) << take.failure->message().toStdString();
    EXPECT_TRUE(take.text.contains(QStringLiteral("hello"), Qt::CaseInsensitive))
        << take.text.toStdString();
}

} // namespace
} // namespace velmora
