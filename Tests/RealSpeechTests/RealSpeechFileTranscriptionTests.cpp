// Files of real speech through the program's own file jobs: a manual import
// of each container and a file dropped into the watched folder reach the
// SQLite library with the words the references hear, and the transcript's
// timed segments export to subtitles that line up with the audio, from the
// meeting export and from the library record alike.
#include "Support/EventLoopWait.h"
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenScript.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/FileTranscription/WatchFolderManager.h"
#include "VelmoraCore/Library/Exports/TranscriptExportSupport.h"
#include "VelmoraCore/Library/Exports/TranscriptSegmentCues.h"
#include "VelmoraCore/Library/LibraryStore.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportSupport.h"
#include "VelmoraTests/Models/AppStateHarness.h"

#include <QPointer>
#include <QProcess>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <optional>

namespace velmora {
namespace {
namespace realSpeechFileTranscriptionTests {

namespace fs = std::filesystem;
using dantrel::test::RealSpeechCache;
using dantrel::test::ReferenceRecognizers;
using dantrel::test::runEventLoopUntil;
using dantrel::test::runTask;
using Case = RecordingState::Case;
using namespace std::chrono_literals;

const QString modelId = QStringLiteral("ggml-tiny.en");
const QString peerModel = QStringLiteral("tiny.en");
// Dantrel may be worse than whisper.cpp's own program on the same audio by
// at most this much.
constexpr double werMargin = 0.01;
// A cue starts at most this far from the sentence it carries.
constexpr double cueTolerance = 1.0;
// How far into the speech before a silence a timestamp may still fall.
constexpr double silenceMargin = 0.3;

// The reference figures of one file's audio.
struct References {
    double whisperCli = 1.0;
    // Measured on the WAVE file only.
    std::optional<double> fasterWhisper;
    // Where whisper-cli's segments start, in seconds.
    QList<double> whisperCliStarts;
};

// The start of every cue of a SubRip or WebVTT text, in seconds.
QList<double> cueStarts(const QString& subtitles) {
    static const QRegularExpression timing(
        QStringLiteral(R"(^(\d\d):(\d\d):(\d\d)[,.](\d\d\d) --> )"),
        QRegularExpression::MultilineOption);
    QList<double> starts;
    for (auto match = timing.globalMatch(subtitles); match.hasNext();) {
        const QRegularExpressionMatch cue = match.next();
        starts.append(cue.captured(1).toInt() * 3600 + cue.captured(2).toInt() * 60 +
                      cue.captured(3).toInt() + cue.captured(4).toInt() / 1000.0);
    }
    return starts;
}

class RealSpeechFileTranscriptionTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_REAL_SPEECH_READY(RealSpeechCache::whisperModel(modelId),
                                 RealSpeechCache::fasterWhisperModel(peerModel),
                                 RealSpeechCache::python(), RealSpeechCache::whisperCli());
        const auto starts = script_.compose(path(QStringLiteral("script.wav")));
        ASSERT_TRUE(starts) << "espeak-ng could not speak the script";
        starts_ = *starts;
        harness_.placeModelFile(modelId, RealSpeechCache::whisperModel(modelId));
        harness_.rescan();
        harness_.makeState();
        test::AppStateHarness::settle();
        ASSERT_EQ(state().selectedBackend(), TranscriptionBackend::whisperLocal);
        ASSERT_EQ(state().currentFileTranscriptionModelName(), QStringLiteral("Tiny (English)"));
    }

    AppState& state() { return *harness_.state; }

    QString path(const QString& name) const { return harness_.folder.filePath(name); }

    // The script in the container name's extension names.
    fs::path scriptFile(const QString& name) const {
        const QString wav = path(QStringLiteral("script.wav"));
        if (name.endsWith(QStringLiteral(".wav"))) {
            const QString copy = path(name);
            EXPECT_TRUE(QFile::copy(wav, copy));
            return copy.toStdString();
        }
        EXPECT_TRUE(dantrel::test::SpokenScript::encode(wav, path(name))) << name.toStdString();
        return path(name).toStdString();
    }

    // The references on what the file holds, decoded to 16 kHz mono as
    // whisper-cli reads it; faster-whisper's figure, when asked for, is
    // printed, not judged.
    References references(const fs::path& file, bool withPeer) {
        const QString decoded = QString::fromStdString(file.string()) + QStringLiteral(".16k.wav");
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     {QStringLiteral("-hide_banner"), QStringLiteral("-loglevel"),
                      QStringLiteral("error"), QStringLiteral("-y"), QStringLiteral("-i"),
                      QString::fromStdString(file.string()), QStringLiteral("-ar"),
                      QStringLiteral("16000"), QStringLiteral("-ac"), QStringLiteral("1"),
                      decoded});
        EXPECT_TRUE(ffmpeg.waitForFinished(120'000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().toStdString();
        QString error;
        ReferenceRecognizers::WhisperCliOptions options;
        options.threads = WhisperDecodingParameters::decodingThreadCount();
        options.language = QStringLiteral("en");
        const auto cli = ReferenceRecognizers::whisperCli(RealSpeechCache::whisperModel(modelId),
                                                          decoded, options, error);
        EXPECT_TRUE(cli) << error.toStdString();
        References figures;
        figures.whisperCli = rate(cli ? cli->text : QString());
        if (withPeer) {
            const auto peer = ReferenceRecognizers::fasterWhisper(
                RealSpeechCache::fasterWhisperModel(peerModel), decoded, options.threads,
                QStringLiteral("en"), error);
            EXPECT_TRUE(peer) << error.toStdString();
            figures.fasterWhisper = rate(peer ? peer->text : QString());
        }
        for (const auto& segment :
             cli ? cli->segments : QList<dantrel::test::RecognizedSpeech::Segment>()) {
            figures.whisperCliStarts.append(segment.start);
        }
        return figures;
    }

    double rate(const QString& hypothesis) {
        QString error;
        const double wer = dantrel::test::wordErrorRate(script_.text(), hypothesis, error);
        EXPECT_GE(wer, 0.0) << error.toStdString();
        return wer;
    }

    // Dantrel's words judged against the references on the same file.
    void judge(const QString& label, const QString& text, const References& figures) {
        const double wer = rate(text);
        const QString peer = figures.fasterWhisper ? QString::number(*figures.fasterWhisper, 'f', 4)
                                                   : QStringLiteral("not measured");
        std::printf("[ figures  ] %s: Dantrel WER %.4f, whisper-cli %.4f, faster-whisper %s\n",
                    label.toUtf8().constData(), wer, figures.whisperCli, peer.toUtf8().constData());
        EXPECT_LT(wer, 0.5) << text.toStdString();
        EXPECT_LE(wer, figures.whisperCli + werMargin) << text.toStdString();
    }

    // The newest library record as a new reader of the file sees it, its
    // whole text.
    QString newestRecordText() const {
        const auto opening =
            LibraryStore::openPersistent(harness_.libraryFile, *FileOperations::standard());
        const QList<TranscriptionRecord> records = opening.store->fetchRecords(QString());
        return records.isEmpty() ? QString() : records.front().text;
    }

    // The manual import to its end, back to idle.
    void importManually(const fs::path& file) {
        ASSERT_TRUE(state().transcribeFile(file));
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().recordingState().stateCase() == Case::complete; }, 300s));
        harness_.clock.advance(2100ms);
        ASSERT_TRUE(runEventLoopUntil(
            [&] { return state().fileTranscriptionJobs().fileTranscriptionTask()->isFinished(); }));
        EXPECT_EQ(state().recordingState().stateCase(), Case::idle);
    }

    // The cues of both subtitle formats of the transcript's segments line up
    // with the speech, in a meeting export of the file's transcript and in
    // the library export of the file's record.
    void expectCuesAtSentences(const AudioFileTranscriptionOutput& output,
                               const References& figures) {
        MeetingPresentationSnapshot snapshot;
        MeetingTranscriptArtifact artifact;
        artifact.text = output.text;
        artifact.segments = output.segments;
        snapshot.transcriptArtifacts.append(artifact);
        QStringList segmentTexts;
        for (const MeetingTranscriptSegment& segment : output.segments) {
            segmentTexts.append(segment.text);
        }
        for (const MeetingTranscriptExportFormat format :
             {MeetingTranscriptExportFormat::subRip, MeetingTranscriptExportFormat::webVTT}) {
            SCOPED_TRACE(toRawValue(format).toStdString());
            expectCuesAtSentences(MeetingTranscriptExportSupport::render(
                                      snapshot, QStringLiteral("Script"), {.format = format}),
                                  segmentTexts, figures);
        }
    }

    // The newest library record's subtitles: one cue per segment the engine
    // gave, its text the record's own, lined up with the speech like the
    // segments.
    void expectLibraryCuesAtSentences(const References& figures) {
        const QList<TranscriptionRecord> records = harness_.storedRecords();
        ASSERT_FALSE(records.isEmpty());
        const std::optional<QList<TranscriptExportItem>> items =
            harness_.history->exportItems({records.front()});
        ASSERT_TRUE(items);
        const TranscriptExportItem& item = items->front();
        ASSERT_GE(item.segments.size(), 3);
        const std::optional<QList<SubtitleCue>> cues =
            TranscriptSegmentCues::cues(item.text, item.segments);
        ASSERT_TRUE(cues) << item.text.toStdString();
        QStringList cueTexts;
        for (const SubtitleCue& cue : *cues) {
            cueTexts.append(cue.text);
        }
        EXPECT_EQ(cueTexts.join(u' '), item.text);
        for (const TranscriptExportFormat format :
             {TranscriptExportFormat::srt, TranscriptExportFormat::vtt}) {
            SCOPED_TRACE(fileExtension(format).toStdString());
            const std::optional<QByteArray> file =
                TranscriptExportSupport::data(format, *items, QStringLiteral("Dantrel"));
            ASSERT_TRUE(file);
            expectCuesAtSentences(QString::fromUtf8(*file), cueTexts, figures);
        }
    }

    // The cues of subtitles whose cues carry cueTexts line up with the
    // speech: a cue that begins with a sentence's first words starts in the
    // silence before that sentence or within a second of its start, never in
    // the speech before it (whisper times a segment's start in whole steps
    // and often early in the silence before it; the first cue starts at 0 s,
    // over the silence before the first sentence), and a sentence start has
    // a cue near it wherever whisper-cli's segments start near it on the
    // same audio. whisper may run sentences into one segment, or split one
    // at a pause, so not every sentence has a cue.
    void expectCuesAtSentences(const QString& subtitles, const QStringList& cueTexts,
                               const References& figures) {
        const auto near = [](const QList<double>& times, double start) {
            return std::any_of(times.begin(), times.end(), [start](double time) {
                return std::abs(time - start) <= cueTolerance;
            });
        };
        const QList<double> cues = cueStarts(subtitles);
        ASSERT_EQ(cues.size(), cueTexts.size()) << subtitles.toStdString();
        qsizetype sentenceCues = 0;
        for (qsizetype cue = 1; cue < cues.size(); ++cue) {
            const QString opening = firstWords(cueTexts[cue]);
            for (qsizetype index = 0; index < starts_.size(); ++index) {
                if (opening.isEmpty() ||
                    opening != firstWords(script_.lines[index].sentence.text)) {
                    continue;
                }
                ++sentenceCues;
                const double silenceStart = starts_[index] - script_.lines[index].silenceBefore;
                EXPECT_TRUE(cues[cue] >= silenceStart - silenceMargin &&
                            cues[cue] <= starts_[index] + cueTolerance)
                    << "the cue of \"" << script_.lines[index].sentence.text.toStdString()
                    << "\" starts at " << cues[cue] << " s, the sentence at " << starts_[index]
                    << " s\n"
                    << subtitles.toStdString();
            }
        }
        std::printf("[ figures  ] %lld cues begin a sentence of %lld\n",
                    static_cast<long long>(sentenceCues), static_cast<long long>(starts_.size()));
        EXPECT_GE(sentenceCues, 3) << subtitles.toStdString();
        for (qsizetype index = 0; index < starts_.size(); ++index) {
            EXPECT_TRUE(near(cues, starts_[index]) ||
                        !near(figures.whisperCliStarts, starts_[index]))
                << "no cue near " << starts_[index] << " s, where \""
                << script_.lines[index].sentence.text.toStdString() << "\" starts\n"
                << subtitles.toStdString();
        }
    }

    // The first two words of a text, in lower case without punctuation;
    // empty when it has fewer.
    static QString firstWords(const QString& text) {
        const QStringList words = text.toLower()
                                      .remove(QRegularExpression(QStringLiteral("[^\\w\\s']")))
                                      .split(u' ', Qt::SkipEmptyParts);
        return words.size() < 2 ? QString() : words[0] + u' ' + words[1];
    }

    const dantrel::test::SpokenScript script_ = dantrel::test::SpokenScript::englishMonologue();
    QList<double> starts_;
    test::AppStateHarness harness_;
};

TEST_F(RealSpeechFileTranscriptionTest, EachContainerReachesTheLibraryWithTheWordsInTimedSegments) {
    const AudioFileTranscriptionCoordinator coordinator =
        state().makeAudioFileTranscriptionCoordinator();
    for (const QString& name :
         {QStringLiteral("talk.wav"), QStringLiteral("talk.mp3"), QStringLiteral("talk.m4a")}) {
        SCOPED_TRACE(name.toStdString());
        const fs::path file = scriptFile(name);
        const References figures = references(file, name.endsWith(QStringLiteral(".wav")));

        importManually(file);
        judge(name + QStringLiteral(" (library)"), newestRecordText(), figures);
        expectLibraryCuesAtSentences(figures);

        AudioFileTranscriptionCoordinator::Request request;
        request.inputURL = file;
        request.language = QStringLiteral("en");
        request.backendDisplayName = state().currentFileTranscriptionBackendDisplayName();
        request.modelName = state().currentFileTranscriptionModelName();
        const AudioFileTranscriptionOutput output = runTask(coordinator.transcribeFile(request));
        ASSERT_FALSE(output.segments.isEmpty());
        double previousStart = 0;
        for (const MeetingTranscriptSegment& segment : output.segments) {
            EXPECT_GE(segment.startTime, previousStart) << segment.text.toStdString();
            EXPECT_GE(segment.endTime, segment.startTime) << segment.text.toStdString();
            EXPECT_LE(segment.endTime, output.duration + 0.5) << segment.text.toStdString();
            previousStart = segment.startTime;
        }
        expectCuesAtSentences(output, figures);
    }
    EXPECT_EQ(harness_.storedRecords().size(), 3);
}

TEST_F(RealSpeechFileTranscriptionTest, AFileDroppedIntoTheWatchedFolderReachesTheLibrary) {
    const fs::path watched = fs::path(path(QStringLiteral("Watched")).toStdString());
    fs::create_directory(watched);
    const fs::path file = scriptFile(QStringLiteral("memo.mp3"));
    const References figures = references(file, false);
    // Files written an hour ago have settled.
    WatchFolderManager manager(
        harness_.defaults, harness_.clock, [] { return WatchFolderManager::systemNow() + 1h; },
        FileOperations::standard());
    QPointer<AppState> target(&state());
    manager.setOnFileDetected([target](fs::path dropped,
                                       std::stop_token stop) -> QCoro::Task<void> {
        if (!target) {
            co_return;
        }
        QCoro::Task<QString> job =
            target->transcribeFile(std::move(dropped), FileTranscriptionSource::watchFolder, stop);
        const QString unused = co_await std::move(job);
    });
    manager.startWatching(QString::fromStdString(watched.string()));
    ASSERT_TRUE(manager.isWatching());

    ASSERT_EQ(std::rename(file.c_str(), (watched / "memo.mp3").c_str()), 0);
    ASSERT_TRUE(runEventLoopUntil([&] { return manager.processedCount() == 1; }, 300s));
    ASSERT_EQ(harness_.storedRecords().size(), 1);
    judge(QStringLiteral("memo.mp3 (watched folder)"), newestRecordText(), figures);
    manager.stopWatching();
}

} // namespace realSpeechFileTranscriptionTests
} // namespace
} // namespace velmora
