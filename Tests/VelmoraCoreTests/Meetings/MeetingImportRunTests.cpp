/*
 * Drives MeetingImportRun from its ports to its listener and checks what it reports for imports,
 * retries and replacements. The ports hand it coordinators built by the fixture, and the listener
 * files each callback in a Reports value that the test reads afterwards. Work goes on in the event
 * loop once a start call has returned, so engine replies are queued before the start and end
 * results are read after a wait. The listener holds Reports by reference, so that value is
 * declared before the run and outlives it.
 */
#include "Support/EventLoopWait.h"
#include "Support/WavFileWriter.h"
#include "VelmoraCore/Meetings/Import/MeetingImportRun.h"
#include "VelmoraCoreTests/Meetings/MeetingImportFixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {
namespace {
namespace meetingImportRunTests {

namespace fs = std::filesystem;
using Ended = MeetingImportRun::Ended;
using Reply = test::ScriptedImportEngine::Reply;
using Result = Ended::Result;

// What one run told its listener, in order.
struct Reports {
    // Each kind of callback has its own list, so order is kept within a kind but not between, say,
    // a creation and an end.
    std::vector<MeetingImportRun::Started> started;
    std::vector<QUuid> created;
    std::vector<Ended> ended;
};

// Runs through a real coordinator over a real library and meeting store,
// around the scripted engine.
class MeetingImportRunTest : public test::MeetingImportFixture {
protected:
    // The factory captures the fixture and is asked for a new coordinator at each start: three
    // starts in the second test leave the counter at 3.
    MeetingImportRun::Ports ports() {
        return {
            .makeCoordinator =
                [this] {
                    ++coordinatorsMade_;
                    return std::make_unique<MeetingImportCoordinator>(coordinator());
                },
            .settings =
                [] {
                    return MeetingImportRun::Settings{.language = QStringLiteral("en"),
                                                      .backendDisplayName =
                                                          QStringLiteral("Local (whisper.cpp)"),
                                                      .modelName = QStringLiteral("ggml-base"),
                                                      .processingOptions = {}};
                },
        };
    }
    // Because the callbacks refer to the caller's object, assigning an empty value to it clears
    // the lists in place and the same listener goes on filling them.
    MeetingImportRun::Listener listener(Reports& reports) {
        return {
            .started =
                [&reports](const MeetingImportRun::Started& started) {
                    reports.started.push_back(started);
                },
            .meetingCreated =
                [&reports](const MeetingCaptureRecord& meeting) {
                    reports.created.push_back(meeting.id);
                },
            .ended = [&reports](const Ended& ended) { reports.ended.push_back(ended); },
        };
    }
    // Two seconds of a tone.
    fs::path tone(const QString& name) const {
        dantrel::test::WavAudio audio;
        // Twice the sample rate gives two seconds: at 16000 samples a second that is 32000 samples
        // and 880 cycles of the 440 Hz sine. The factor 0.3 keeps the peaks well inside full
        // scale.
        for (int sample = 0; sample < audio.sampleRate * 2; ++sample) {
            audio.samples.push_back(
                0.3F * static_cast<float>(std::sin(2.0 * M_PI * 440.0 * sample / 16000.0)));
        }
        const fs::path file = media(name);
        dantrel::test::writeWavFile(file, audio);
        return file;
    }
    // A run moves on only while the event loop turns, so a test must wait through this and not
    // block. The 20 seconds are a limit, and callers assert the result so that a stuck run fails
    // the test.
    static bool waitFor(const std::function<bool()>& done) {
        return dantrel::test::runEventLoopUntil(done, std::chrono::seconds(20));
    }

    int coordinatorsMade_ = 0;
};

// How each kind of run starts and ends: the status card's lines, the
// sentence it ends with and the meeting to show.
TEST_F(MeetingImportRunTest, EachRunStartsAndEndsWithItsOwnWords) {
    // Retry and replacement go through the same start call; what tells them apart is whether a
    // recommendation is passed.
    enum class Kind { import, retry, replacement };
    struct Case {
        const char* name;
        Kind kind;
        Reply reply;
        // The engine asks the run to stop while it transcribes.
        bool cancelsDuring;
        QString title;
        QString stage;
        std::optional<QString> safetyDetail;
        Result result;
        // The whole sentence, or its beginning before the error's own words.
        QString message;
        // When set, message is only the expected beginning and these words must occur in the
        // sentence as well. When absent, message has to match in full.
        std::optional<QString> errorWords;
        // True for the two successes and for an import whose transcript came back although it was
        // cancelled. A cancelled replacement in the same position shows no meeting.
        bool showsMeeting;
    };
    const QString retrySafety = QStringLiteral("Retry uses the preserved source audio and keeps "
                                               "this meeting retryable if it fails again.");
    const QString replacementSafety = QStringLiteral(
        "Current transcript and summary stay visible until the replacement succeeds.");
    const QString replacementTitle = QStringLiteral("Weekly sync · Speech-aware pass");
    // In the rows named "back after its cancellation" the engine does not wait for the stop and
    // still returns text, yet the run must end as cancelled. The cancelled retry instead has the
    // engine wait until the stop reaches it.
    const std::vector<Case> cases{
        {"import succeeds",
         Kind::import,
         {.text = test::spokenText},
         false,
         "Weekly sync",
         "Transcribing",
         std::nullopt,
         Result::succeeded,
         "Imported Weekly sync",
         std::nullopt,
         true},
        {"import back after its cancellation",
         Kind::import,
         {.text = test::spokenText},
         true,
         "Weekly sync",
         "Transcribing",
         std::nullopt,
         Result::cancelled,
         "Import cancelled",
         std::nullopt,
         true},
        {"import fails",
         Kind::import,
         {.text = {}, .failure = QStringLiteral("The decoder gave up.")},
         false,
         "Weekly sync",
         "Transcribing",
         std::nullopt,
         Result::failed,
         QString(),
         QStringLiteral("The decoder gave up."),
         false},
        {"retry fails",
         Kind::retry,
         {.text = {}, .failure = QStringLiteral("Still broken.")},
         false,
         "Weekly sync",
         "Retrying",
         retrySafety,
         Result::failed,
         "Retry failed. The preserved source audio remains attached. ",
         QStringLiteral("Still broken."),
         false},
        {"retry cancelled",
         Kind::retry,
         {.text = {}, .waitsForStop = true},
         true,
         "Weekly sync",
         "Retrying",
         retrySafety,
         Result::cancelled,
         "Retry cancelled. The preserved source audio remains attached.",
         std::nullopt,
         false},
        {"replacement succeeds",
         Kind::replacement,
         {.text = test::retriedText},
         false,
         replacementTitle,
         "Reprocessing",
         replacementSafety,
         Result::succeeded,
         "Reprocessed Weekly sync",
         std::nullopt,
         true},
        {"replacement fails",
         Kind::replacement,
         {.text = {}, .failure = QStringLiteral("Out of memory.")},
         false,
         replacementTitle,
         "Reprocessing",
         replacementSafety,
         Result::failed,
         "Replacement failed. Current transcript and summary are still visible. ",
         QStringLiteral("Out of memory."),
         false},
        {"replacement back after its cancellation",
         Kind::replacement,
         {.text = test::retriedText},
         true,
         replacementTitle,
         "Reprocessing",
         replacementSafety,
         Result::cancelled,
         "Replacement cancelled. Current transcript and summary are still visible.",
         std::nullopt,
         false},
    };
    for (const Case& row : cases) {
        SCOPED_TRACE(row.name);
        Reports reports;
        MeetingImportRun run(ports(), listener(reports));
        const fs::path file = tone(QStringLiteral("weekly.wav"));
        QUuid meetingID;
        if (row.kind != Kind::import) {
            // An imported meeting to transcribe again.
            engine_.push({.text = test::spokenText});
            // This import uses up the reply queued just above it, so the row's own reply may only
            // be queued once the import is over.
            ASSERT_TRUE(run.startImport({.file = file, .title = QStringLiteral("Weekly sync")}));
            ASSERT_TRUE(waitFor([&] { return !run.isRunning(); }));
            ASSERT_EQ(reports.ended.size(), 1U);
            meetingID = reports.ended[0].meetingToShow.value();
            // Forgets the preparing import, so the counts below cover the run under test alone.
            reports = {};
        }
        Reply reply = row.reply;
        if (row.cancelsDuring) {
            // Cancels from inside the engine's work, when the run is certain to be in flight; run
            // outlives the call because the loop waits for the end first.
            reply.during = [&run] {
                run.cancel();
            };
        }
        engine_.push(reply);
        // Both inner branches are spelled as optionals to give the conditional one type. An empty
        // one asks for a plain retry, a filled one for a replacement.
        const bool started =
            row.kind == Kind::import
                ? run.startImport({.file = file, .title = QStringLiteral("Weekly sync")})
                : run.startRetranscription(
                      saved(meetingID),
                      row.kind == Kind::replacement
                          ? std::optional(speechAware())
                          : std::optional<TranscriptionReprocessRecommendation>());
        ASSERT_TRUE(started);
        EXPECT_TRUE(run.isRunning());
        ASSERT_TRUE(waitFor([&] { return !run.isRunning(); }));
        // The request flag must be cleared by the end of the run, also in the rows that did
        // cancel.
        EXPECT_FALSE(run.cancellationRequested());

        ASSERT_EQ(reports.started.size(), 1U);
        EXPECT_EQ(reports.started[0].title, row.title);
        EXPECT_EQ(reports.started[0].stage, row.stage);
        EXPECT_EQ(reports.started[0].safetyDetail, row.safetyDetail);
        // An import announces its meeting even when it fails later, and the id is taken from
        // there. The other kinds work on a meeting that already exists, so they announce none.
        if (row.kind == Kind::import) {
            ASSERT_EQ(reports.created.size(), 1U);
            meetingID = reports.created[0];
        } else {
            EXPECT_TRUE(reports.created.empty());
        }
        ASSERT_EQ(reports.ended.size(), 1U);
        const Ended& ended = reports.ended[0];
        EXPECT_EQ(ended.result, row.result);
        if (row.errorWords) {
            EXPECT_TRUE(ended.message.startsWith(row.message)) << ended.message.toStdString();
            EXPECT_TRUE(ended.message.contains(*row.errorWords)) << ended.message.toStdString();
        } else {
            EXPECT_EQ(ended.message, row.message);
        }
        EXPECT_EQ(ended.meetingToShow, row.showsMeeting ? std::optional(meetingID) : std::nullopt);
    }
}

// A run started while another is in flight stops that one, and only the new
// run is heard from; a run whose owner is gone goes on and says nothing.
TEST_F(MeetingImportRunTest, AReplacedOrOrphanedRunIsNotHeardFrom) {
    Reports reports;
    // Held by pointer so that an engine callback can destroy it further down.
    auto run = std::make_unique<MeetingImportRun>(ports(), listener(reports));
    bool firstInEngine = false;
    // This reply keeps the first import in the engine until it is stopped, and the flag tells when
    // it got there. Waiting for the flag ensures that the first import has taken its reply before
    // the second one is queued.
    engine_.push({.text = {}, .waitsForStop = true, .during = [&firstInEngine] {
                      firstInEngine = true;
                  }});
    ASSERT_TRUE(run->startImport({.file = tone(QStringLiteral("first.wav")), .title = {}}));
    ASSERT_TRUE(waitFor([&] { return firstInEngine; }));
    ASSERT_EQ(reports.created.size(), 1U);
    const QUuid first = reports.created[0];

    engine_.push({.text = test::spokenText});
    ASSERT_TRUE(run->startImport({.file = tone(QStringLiteral("second.wav")), .title = {}}));
    ASSERT_TRUE(waitFor([&] { return !run->isRunning(); }));
    // Needs a wait of its own: isRunning speaks for the newer run, while the stopped one saves its
    // failed meeting in its own time.
    ASSERT_TRUE(waitFor([&] { return saved(first).status() == MeetingCaptureStatus::failed; }));
    EXPECT_EQ(saved(first).failureReason, test::cancelledReason);
    // A blank title is the file's name.
    ASSERT_EQ(reports.started.size(), 2U);
    EXPECT_EQ(reports.started[0].title, "first");
    EXPECT_EQ(reports.started[1].title, "second");
    // The first run was heard up to the creation of its meeting, before it was replaced. Its end
    // is missing, which is why two creations stand against one end.
    ASSERT_EQ(reports.created.size(), 2U);
    ASSERT_EQ(reports.ended.size(), 1U);
    EXPECT_EQ(reports.ended[0].result, Result::succeeded);
    EXPECT_EQ(reports.ended[0].message, "Imported second");
    EXPECT_EQ(reports.ended[0].meetingToShow, reports.created[1]);

    // The run's owner goes while the engine works: the meeting still ends
    // ready, and nobody is told.
    reports = {};
    // Destroys the run from within the engine's work. The pointer becomes null at that moment, and
    // the wait below uses this to know that the owner is gone.
    engine_.push({.text = test::spokenText, .during = [&run] {
                      run.reset();
                  }});
    ASSERT_TRUE(run->startImport({.file = tone(QStringLiteral("third.wav")), .title = {}}));
    // Read with no wait in between, so the meeting must be created and announced before
    // startImport returns.
    ASSERT_EQ(reports.created.size(), 1U);
    const QUuid third = reports.created[0];
    ASSERT_TRUE(waitFor([&] { return run == nullptr; }));
    ASSERT_TRUE(waitFor([&] { return saved(third).status() == MeetingCaptureStatus::ready; }));
    // The start and the creation were heard while the run still existed; only the end falls after
    // its destruction.
    EXPECT_TRUE(reports.ended.empty());
    EXPECT_EQ(coordinatorsMade_, 3);

    // Without a coordinator nothing starts and nothing is reported.
    MeetingImportRun unavailable({}, listener(reports));
    EXPECT_FALSE(unavailable.startImport({.file = tone(QStringLiteral("none.wav")), .title = {}}));
    EXPECT_FALSE(unavailable.isRunning());
    // The one start counted here belongs to the third import, as the lists were last cleared
    // before it.
    EXPECT_EQ(reports.started.size(), 1U);
}

} // namespace meetingImportRunTests
} // namespace
} // namespace velmora
