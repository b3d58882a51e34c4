/*
 * Checks how a recording is turned into the file that gets uploaded, following a plan that says to
 * send it as it is, convert it first or refuse it. Each test prepares real media files, then
 * inspects the returned description, the converted audio and the source's hash, which must not
 * change. Converted files are written to the system's temporary folder, so the tests also check
 * that failures and cancellations leave nothing there.
 */
#include "Support/EventLoopWait.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Hosted/DantrelCloudAudioPreparer.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Engines/Cloud/CloudEngineTestSupport.h"
#include "VelmoraCoreTests/Engines/Cloud/HostedUploadFixtures.h"

#include <QRegularExpression>

#include <gtest/gtest.h>

#include <stop_token>

namespace velmora {
namespace {

using Preparer = DantrelCloudAudioPreparer;
using PreparationError = Preparer::PreparationError;

class DantrelCloudAudioPreparerTest : public testing::Test {
protected:
    // A file left by an earlier test or run would make the later checks for leftovers fail for the
    // wrong reason, so the test body does not start in that case.
    void SetUp() override { ASSERT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty()); }

    Preparer::PreparedAudio prepare(const std::filesystem::path& source,
                                    const HostedCloudUploadPlan& plan) {
        return dantrel::test::runTask(Preparer::prepare(source, plan));
    }

    // What preparing the source throws, as Error.
    template <typename Error>
    std::optional<Error> failureOf(const std::filesystem::path& source,
                                   const HostedCloudUploadPlan& plan) {
        return test::failureOf<Error>([&] { prepare(source, plan); });
    }

    test::HostedUploadFixtures media_;
};

TEST_F(DantrelCloudAudioPreparerTest, ADirectUploadIsTheSourceItselfUntouched) {
    const std::filesystem::path source = media_.shortM4a(QStringLiteral("Meeting notes.m4a"));
    const QByteArray before = test::sha256Of(source);
    // The returned path is the source's own, the name keeps its space, and the false flag tells
    // the caller that no converted copy exists.
    const Preparer::PreparedAudio prepared = prepare(source, HostedCloudUploadPlan::uploadDirect());
    EXPECT_EQ(prepared, (Preparer::PreparedAudio{source, false, QStringLiteral("audio/mp4"),
                                                 QStringLiteral("Meeting notes.m4a")}));
    EXPECT_EQ(test::sha256Of(source), before);
    EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty());
}

TEST_F(DantrelCloudAudioPreparerTest, ConvertsTheFirstAudioStreamToSmallMonoAac) {
    const struct {
        const char* behaviour;
        std::filesystem::path source;
        double seconds;
    } cases[] = {
        {"a stereo 48 kHz WAV", media_.stereoWav(QStringLiteral("stereo.wav"), 3), 3},
        {"the sound of a movie", media_.movieWithAudio(QStringLiteral("movie.mp4"), 2), 2},
        {"an M4A sent for conversion", media_.shortM4a(QStringLiteral("large.m4a"), 2), 2},
    };
    // The name is a fixed prefix, a time in seconds, 12 characters from a limited set, and the
    // extension.
    static const QRegularExpression name(
        QStringLiteral("^dantrel_cloud_upload_[0-9]+_[A-Za-z0-9_-]{12}\\.m4a$"));
    for (const auto& test : cases) {
        const QByteArray before = test::sha256Of(test.source);
        // Taken in whole seconds like the stamp in the name, so both bounds below have to be
        // inclusive.
        const qint64 start = QDateTime::currentSecsSinceEpoch();
        const Preparer::PreparedAudio prepared =
            prepare(test.source, HostedCloudUploadPlan::transcodeFirst());
        EXPECT_TRUE(prepared.wasConverted) << test.behaviour;
        EXPECT_EQ(prepared.mimeType, QStringLiteral("audio/mp4"));
        EXPECT_TRUE(name.match(prepared.fileName).hasMatch()) << prepared.fileName.toStdString();
        // Splitting at underscores gives "dantrel", "cloud", "upload" and then the time as field
        // 3. The random part may contain underscores too, but it comes later and cannot shift that
        // field.
        const qint64 stamp = prepared.fileName.section(u'_', 3, 3).toLongLong();
        EXPECT_GE(stamp, start);
        EXPECT_LE(stamp, QDateTime::currentSecsSinceEpoch());
        EXPECT_EQ(prepared.url.parent_path(),
                  std::filesystem::path(QDir::tempPath().toStdString()));
        EXPECT_EQ(QString::fromStdString(prepared.url.filename().string()), prepared.fileName);

        const QMap<QString, QString> stream = test::probeAudio(prepared.url);
        EXPECT_EQ(stream.value(QStringLiteral("codec_name")), QStringLiteral("aac"))
            << test.behaviour;
        EXPECT_EQ(stream.value(QStringLiteral("profile")), QStringLiteral("LC"));
        EXPECT_EQ(stream.value(QStringLiteral("sample_rate")), QStringLiteral("16000"));
        EXPECT_EQ(stream.value(QStringLiteral("channels")), QStringLiteral("1"));
        // AAC stores sound in whole frames of 1024 samples, which is 64 ms at 16 kHz, so the
        // length cannot be expected to match exactly.
        EXPECT_NEAR(stream.value(QStringLiteral("duration")).toDouble(), test.seconds, 0.15)
            << test.behaviour;
        EXPECT_EQ(test::sha256Of(test.source), before) << test.behaviour;
        // The converted file outlives prepare() and has to be removed by whoever asked for it;
        // left here, it would fail the check in SetUp of the next test.
        std::filesystem::remove(prepared.url);
    }
}

TEST_F(DantrelCloudAudioPreparerTest, BadInputFailsAndLeavesNothingBehind) {
    const std::filesystem::path silentMovie =
        media_.movieWithoutAudio(QStringLiteral("silent.mp4"), 1);
    // The substitute error has a different message, so a missing exception shows up as a failed
    // comparison instead of a read from an empty optional.
    EXPECT_EQ(failureOf<PreparationError>(silentMovie, HostedCloudUploadPlan::transcodeFirst())
                  .value_or(PreparationError::rejected({}))
                  .message(),
              QStringLiteral("No audio track found in the file."));

    const std::filesystem::path fullM4a = media_.shortM4a(QStringLiteral("full.m4a"), 3);
    const std::filesystem::path sources[] = {
        media_.truncated(fullM4a, QStringLiteral("cut.m4a"), 0.4),
        media_.write(QStringLiteral("notes.wav"), "just some text, not audio\n"),
        media_.write(QStringLiteral("empty.wav"), QByteArray()),
    };
    for (const std::filesystem::path& source : sources) {
        const QByteArray before = test::sha256Of(source);
        bool failed = false;
        // Either error type will do, since damaged input can fail at different stages. Any other
        // exception escapes the loop and fails the test.
        try {
            prepare(source, HostedCloudUploadPlan::transcodeFirst());
        } catch (const PreparationError&) {
            failed = true;
        } catch (const PlatformError&) {
            failed = true;
        }
        EXPECT_TRUE(failed) << source;
        EXPECT_EQ(test::sha256Of(source), before) << source;
    }
    EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty());
}

TEST_F(DantrelCloudAudioPreparerTest, ARejectThrowsItsReasonAndCreatesNothing) {
    const QString reason =
        QStringLiteral("Recording is longer than the 120-minute Dantrel Cloud limit.");
    // The file is never created. Getting the plan's reason rather than a file error shows that a
    // refusal is decided without opening the source.
    const std::optional<PreparationError> error = failureOf<PreparationError>(
        media_.folder() / "never-read.wav", HostedCloudUploadPlan::reject(reason));
    ASSERT_TRUE(error);
    EXPECT_EQ(*error, PreparationError::rejected(reason));
    EXPECT_EQ(QString::fromUtf8(error->what()), reason);
    EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty());
}

TEST_F(DantrelCloudAudioPreparerTest, ErrorTextsAreTheUsersOwn) {
    EXPECT_EQ(PreparationError::conversionFailed(QStringLiteral("Disk full")).message(),
              QStringLiteral("Dantrel Cloud audio conversion failed: Disk full"));
    EXPECT_EQ(PreparationError::couldNotCreateOutputFormat().message(),
              QStringLiteral("Could not create the Dantrel Cloud upload audio format."));
    // Characters outside letters, digits, "-" and "_" are dropped first, giving
    // "abc-d_ef1234567890", and the first 12 of those are kept: "abc-d_ef1234".
    EXPECT_EQ(Preparer::outputURL("/tmp", 1'700'000'000, QStringLiteral("ab{c}-d_e.f1234567890")),
              std::filesystem::path("/tmp/dantrel_cloud_upload_1700000000_abc-d_ef1234.m4a"));
}

TEST_F(DantrelCloudAudioPreparerTest, CancellingALongConversionLeavesNoOutput) {
    // Long enough that the conversion should still be running when the stop arrives midway.
    const std::filesystem::path longRecording =
        media_.silentWav(QStringLiteral("long.wav"), 8'000 * 60 * 40);
    std::stop_source stop;
    // Stopped before the work begins, so preparation must notice the token without any progress
    // having been made.
    stop.request_stop();
    EXPECT_TRUE(test::failureOf<CancellationError>([&] {
        dantrel::test::runTask(Preparer::prepare(
            longRecording, HostedCloudUploadPlan::transcodeFirst(), stop.get_token()));
    }));

    std::stop_source midway;
    test::RunningTask<Preparer::PreparedAudio> running(Preparer::prepare(
        longRecording, HostedCloudUploadPlan::transcodeFirst(), midway.get_token()));
    // Waiting for the output file to appear puts the stop in the middle of the conversion, when
    // there is something to clean up. It also relies on the first half having left no file, which
    // would end this wait too early.
    ASSERT_TRUE(running.waitUntil([] { return !test::hostedUploadFilesLeftBehind().isEmpty(); }));
    midway.request_stop();
    ASSERT_TRUE(running.waitForEnd());
    EXPECT_TRUE(test::failureOf<CancellationError>([&] { running.take(); }));
    EXPECT_TRUE(test::hostedUploadFilesLeftBehind().isEmpty());
}

} // namespace
} // namespace velmora
