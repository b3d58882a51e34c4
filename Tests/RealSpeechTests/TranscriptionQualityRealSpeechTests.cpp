// The transcription quality benchmark scoring real transcripts: each English
// dictation sentence becomes a fixture (its recording, its reference and a
// manifest), transcribed by the program's engine path with a real model and
// by whisper.cpp's own program and faster-whisper on the same file; the
// benchmark's word error rate of the program's transcripts must stay within
// a point of whisper-cli's, so a regression in recognition shows as a number.
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenPassage.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmark.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityBenchmarkTextRenderer.h"
#include "VelmoraCore/Benchmark/TranscriptionQualityFixtureManifest.h"
#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Engines/Whisper/WhisperAdvancedParams.h"
#include "VelmoraCore/Engines/Whisper/WhisperContext.h"
#include "VelmoraCore/Engines/Whisper/WhisperDecodingParameters.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <cstdio>
#include <map>

namespace {

using dantrel::test::RealSpeechCache;
using dantrel::test::ReferenceRecognizers;
using dantrel::test::SpokenPassage;
using dantrel::test::SpokenSentence;
namespace Benchmark = velmora::TranscriptionQualityBenchmark;

// Given to the manifest and to all three recognizers, so every transcript is made for the same
// language.
const QString english = QStringLiteral("en");
constexpr qsizetype repeatedNGramSize = 3;
// The labels are also part of the candidates' file names and the keys of the rate sums, so they
// must differ from each other and be valid in a file name.
const QString dantrelLabel = QStringLiteral("Dantrel");
const QString whisperCliLabel = QStringLiteral("whisper-cli");
const QString fasterWhisperLabel = QStringLiteral("faster-whisper");

bool writeText(const QString& path, const QByteArray& content) {
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(content) == content.size();
}

// The parameter is the bare model name, such as "tiny.en": the test puts "ggml-" before it to find
// the whisper weights and passes it unchanged for faster-whisper.
class TranscriptionQualityRealSpeechTest : public testing::TestWithParam<const char*> {
protected:
    QString model() const { return QString::fromUtf8(GetParam()); }

    // The sentence's recording, reference and manifest in the fixture
    // folder; the manifest's path.
    QString writeFixture(int index, const SpokenSentence& sentence) {
        // The test body builds the same id from the index to find the recording, so the two must
        // change together.
        const QString id = QStringLiteral("sentence-") + QString::number(index);
        QString error;
        const std::optional<SpokenPassage> spoken =
            SpokenPassage::speak({sentence}, folder_.filePath(id + QStringLiteral(".wav")), error);
        EXPECT_TRUE(spoken) << error.toStdString();
        EXPECT_TRUE(
            writeText(folder_.filePath(id + QStringLiteral(".txt")), sentence.text.toUtf8()));
        velmora::TranscriptionQualityFixtureManifest manifest;
        manifest.id = id;
        // The manifest names the recording and the reference by bare file name, as all three lie
        // in the same folder.
        manifest.audioPath = id + QStringLiteral(".wav");
        manifest.referencePath = id + QStringLiteral(".txt");
        manifest.language = english;
        manifest.tags = {QStringLiteral("espeak-ng"), sentence.voice};
        const QString path = folder_.filePath(id + QStringLiteral(".json"));
        EXPECT_TRUE(writeText(path, QJsonDocument(manifest.toJson()).toJson()));
        return path;
    }

    // What the program's engine path hears in the file: the engines' sample
    // reader, then the decode with the settings a dictation reads.
    QString dantrelTranscript(velmora::WhisperContext& context, const QString& wavPath) {
        // The store is opened in the test's own folder, where the test puts no settings, so the
        // decode does not depend on how the user has set up the program.
        const velmora::UserDefaultsStore defaults(
            folder_.filePath(QStringLiteral("settings.json")));
        const velmora::TranscriptionAudioSampleBuffer audio =
            velmora::TranscriptionAudioSampleReader::readMonoSamples(wavPath.toStdString());
        return context
            .fullTranscribeDetailed(audio.samples, english, true,
                                    velmora::WhisperAdvancedParams::from(defaults, true), nullptr)
            .text;
    }

    velmora::TranscriptionQualityBenchmarkFileCandidate
    candidate(const QString& fixtureID, const QString& label, const QString& text) {
        // The label keeps the transcripts apart from each other and from the reference:
        // "sentence-0.Dantrel.txt" lies beside "sentence-0.txt".
        const QString path =
            folder_.filePath(fixtureID + QStringLiteral(".") + label + QStringLiteral(".txt"));
        EXPECT_TRUE(writeText(path, text.toUtf8()));
        return {label, path.toStdString(), std::nullopt};
    }

    // Holds all the recordings, references, manifests and transcripts of one test, and removes
    // them when the fixture is destroyed.
    QTemporaryDir folder_;
};

TEST_P(TranscriptionQualityRealSpeechTest, ProgramScoresWithinAPointOfWhisperCli) {
    const QString weights = RealSpeechCache::whisperModel(QStringLiteral("ggml-") + model());
    ASSERT_REAL_SPEECH_READY(weights, RealSpeechCache::whisperCli(), RealSpeechCache::python(),
                             RealSpeechCache::fasterWhisperModel(model()));
    // The weights are loaded once here and the context serves every sentence.
    const auto context = velmora::WhisperContext::createContextSynchronously(weights);
    // Both reference recognizers are given the thread count that the program computes for its own
    // decoding.
    const int threads = velmora::WhisperDecodingParameters::decodingThreadCount();
    std::map<QString, double> rateSums;
    const QList<SpokenSentence>& sentences = SpokenSentence::englishDictation();

    for (int index = 0; index < sentences.size(); ++index) {
        const QString manifest = writeFixture(index, sentences.at(index));
        const QString id = QStringLiteral("sentence-") + QString::number(index);
        const QString wav = folder_.filePath(id + QStringLiteral(".wav"));
        QString error;
        ReferenceRecognizers::WhisperCliOptions options;
        options.threads = threads;
        options.language = english;
        const auto cli = ReferenceRecognizers::whisperCli(weights, wav, options, error);
        ASSERT_TRUE(cli) << error.toStdString();
        const auto peer = ReferenceRecognizers::fasterWhisper(
            RealSpeechCache::fasterWhisperModel(model()), wav, threads, english, error);
        ASSERT_TRUE(peer) << error.toStdString();

        // All three transcripts are scored by the same benchmark against the same manifest, so a
        // difference in rate comes from the text and not from the way it is measured.
        const auto reports = Benchmark::evaluateFixture(
            manifest.toStdString(),
            {candidate(id, dantrelLabel, dantrelTranscript(*context, wav)),
             candidate(id, whisperCliLabel, cli->text),
             candidate(id, fasterWhisperLabel, peer->text)},
            std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
            repeatedNGramSize);
        // Stops the test before front() is called on an empty list, and before a missing report
        // could make a mean too low.
        ASSERT_EQ(reports.size(), 3U);
        std::printf("%s\n\n",
                    velmora::TranscriptionQualityBenchmarkTextRenderer::render({reports.front()})
                        .toUtf8()
                        .constData());
        for (const velmora::TranscriptionQualityBenchmarkFileReport& report : reports) {
            // A label's first use creates its sum at 0.0. Adding by label keeps the sums right
            // whatever order the reports come in.
            rateSums[report.label] += report.report.wordErrorRate;
        }
    }

    const auto mean = [&](const QString& label) {
        // Each sentence weighs the same whatever its length: rates of 0.0 and 0.2 average 0.1 even
        // if one sentence is far longer.
        return rateSums[label] / double(sentences.size());
    };
    std::printf("%s on %lld espeak-ng sentences, mean word error rate: Dantrel %.4f, "
                "whisper-cli %.4f, faster-whisper %.4f\n",
                model().toUtf8().constData(), static_cast<long long>(sentences.size()),
                mean(dantrelLabel), mean(whisperCliLabel), mean(fasterWhisperLabel));
    // Two-sided and on the means: 0.050 against 0.065 fails whichever of the two is the program's,
    // while single sentences may differ by more. The faster-whisper figure is only printed.
    EXPECT_NEAR(mean(dantrelLabel), mean(whisperCliLabel), 0.01);
    // Closeness alone would pass if both programs heard nothing, each with a rate of 1.0; this
    // bound rejects that.
    EXPECT_LT(mean(dantrelLabel), 0.5);
}

INSTANTIATE_TEST_SUITE_P(Models, TranscriptionQualityRealSpeechTest, testing::Values("tiny.en"),
                         [](const testing::TestParamInfo<const char*>& info) {
                             // GoogleTest allows only letters, digits and underscores in a
                             // parameter's name, so "tiny.en" becomes "tinyen".
                             return QString::fromUtf8(info.param).remove(u'.').toStdString();
                         });

} // namespace
