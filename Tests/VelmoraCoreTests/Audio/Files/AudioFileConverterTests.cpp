#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Audio/Files/AudioConversionError.h"
#include "VelmoraCore/Audio/Files/AudioFileConverter.h"
#include "VelmoraCore/Audio/Files/TranscriptionAudioValidator.h"
#include "VelmoraCore/Engines/TranscriptionAudioSampleReader.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCoreTests/Audio/Files/MediaFixtures.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QtEndian>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <numbers>
#include <numeric>
#include <stop_token>
#include <thread>
#include <utility>

namespace velmora {
namespace {

using Selection = TranscriptionAudioChannelSelection;
using test::convertedFilesLeftBehind;
using test::MediaFixtures;

// The "fmt " chunk of a WAVE file.
struct WaveFormat {
    int formatTag = 0;
    int channels = 0;
    int sampleRate = 0;
    int bitsPerSample = 0;

    bool operator==(const WaveFormat&) const = default;
};

constexpr WaveFormat canonicalFormat{
    .formatTag = 3, .channels = 1, .sampleRate = 16'000, .bitsPerSample = 32};

WaveFormat waveFormat(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file));
    EXPECT_TRUE(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.read(4096);
    EXPECT_TRUE(bytes.startsWith("RIFF") && bytes.mid(8, 4) == "WAVE");
    for (qsizetype chunk = 12; chunk + 8 <= bytes.size();) {
        const auto size = qFromLittleEndian<quint32>(bytes.constData() + chunk + 4);
        if (bytes.mid(chunk, 4) == "fmt ") {
            const char* body = bytes.constData() + chunk + 8;
            return {qFromLittleEndian<quint16>(body), qFromLittleEndian<quint16>(body + 2),
                    int(qFromLittleEndian<quint32>(body + 4)),
                    qFromLittleEndian<quint16>(body + 14)};
        }
        chunk += 8 + qsizetype(size) + qsizetype(size % 2);
    }
    ADD_FAILURE() << "no fmt chunk";
    return {};
}

double rootMeanSquare(const std::vector<float>& samples) {
    const double sum = std::accumulate(samples.begin(), samples.end(), 0.0,
                                       [](double total, float s) { return total + double(s) * s; });
    return samples.empty() ? 0.0 : std::sqrt(sum / double(samples.size()));
}

// A converted file, removed again when the test is done with it.
class Converted {
public:
    explicit Converted(std::filesystem::path file) : file_(std::move(file)) {}
    ~Converted() { std::filesystem::remove(file_); }
    Converted(const Converted&) = delete;
    Converted& operator=(const Converted&) = delete;

    const std::filesystem::path& file() const { return file_; }
    double durationSeconds() const {
        return TranscriptionAudioValidator::inspect(file_).durationSeconds;
    }
    double level() const {
        return rootMeanSquare(TranscriptionAudioSampleReader::readMonoSamples(file_).samples);
    }

private:
    std::filesystem::path file_;
};

Converted convert(const std::filesystem::path& input,
                  Selection selection = Selection::standardMonoMix) {
    const AudioFileConverter converter{};
    return Converted(converter.convertSynchronously(input, selection));
}

// Runs the conversion and hands its error to check; fails when it succeeds or
// throws something else.
template <typename Error>
void expectConversionError(const std::filesystem::path& input, Selection selection,
                           const std::function<void(const Error&)>& check) {
    try {
        convert(input, selection);
        ADD_FAILURE() << "conversion of " << input.filename() << " succeeded";
    } catch (const Error& error) {
        check(error);
    } catch (const std::exception& error) {
        ADD_FAILURE() << input.filename() << " failed with another error: " << error.what();
    }
}

void expectConversionError(const std::filesystem::path& input, Selection selection,
                           const AudioConversionError& expected) {
    expectConversionError<AudioConversionError>(
        input, selection, [&](const AudioConversionError& error) {
            EXPECT_EQ(error, expected) << input.filename() << ": " << error.what();
        });
}

const AudioConversionError channelSpecificRefusal = AudioConversionError::conversionFailed(
    QStringLiteral("Channel-specific reprocessing is unavailable for this file format."));

class AudioFileConverterTest : public ::testing::Test {
protected:
    void TearDown() override {
        EXPECT_EQ(convertedFilesLeftBehind(), QStringList()) << "a conversion left a file behind";
    }

    MediaFixtures fixtures_;
    const AudioFileConverter converter_{};
};

struct FileType {
    QString extension;
    QStringList encoding;
    bool isMovie = false;
};

TEST_F(AudioFileConverterTest, EveryOfferedFileTypeBecomesSixteenKilohertzMonoFloatWave) {
    const QList<FileType> types = {
        {"wav", {"-c:a", "pcm_s16le"}},
        {"mp3", {"-c:a", "libmp3lame"}},
        {"m4a", {"-c:a", "aac"}},
        {"aac", {"-c:a", "aac"}},
        {"flac", {"-c:a", "flac"}},
        {"ogg", {"-c:a", "libvorbis"}},
        {"opus", {"-c:a", "libopus"}},
        {"wma", {"-c:a", "wmav2"}},
        {"caf", {"-c:a", "alac"}},
        {"aiff", {"-c:a", "pcm_s16be"}},
        {"aif", {"-c:a", "pcm_s24be"}},
        {"mp4", {"-c:v", "libx264", "-c:a", "aac"}, true},
        {"mov", {"-c:v", "libx264", "-c:a", "aac"}, true},
        {"m4v", {"-c:v", "libx264", "-c:a", "aac"}, true},
        {"avi", {"-c:v", "mpeg4", "-c:a", "libmp3lame"}, true},
        {"mkv", {"-c:v", "libx264", "-c:a", "libvorbis"}, true},
        {"webm", {"-c:v", "libvpx", "-c:a", "libopus"}, true},
    };
    QSet<QString> extensions;
    for (const FileType& type : types) {
        SCOPED_TRACE(type.extension.toStdString());
        extensions.insert(type.extension);
        const QString name = QStringLiteral("tones.") + type.extension;
        const auto input = type.isMovie ? fixtures_.movie(name, 3.0, type.encoding)
                                        : fixtures_.stereo(name, 3.0, type.encoding);
        const dantrel::test::LogCapture log(QStringLiteral("com.dantrel.AudioFileConverter"));
        const Converted output = convert(input);

        EXPECT_EQ(waveFormat(output.file()), canonicalFormat);
        EXPECT_NEAR(output.durationSeconds(), 3.0, 0.1);
        EXPECT_NEAR(output.level(), test::mixLevel, 0.1 * test::mixLevel);
        const QString completion = type.isMovie
                                       ? QStringLiteral("Conversion via asset reader complete:")
                                       : QStringLiteral("Conversion complete:");
        const QString outputName = QString::fromStdString(output.file().filename().string());
        EXPECT_TRUE(log.messages().contains({QtInfoMsg, completion + u' ' + outputName}));
    }
    EXPECT_EQ(extensions, AudioFileConverter::supportedExtensions());
}

TEST_F(AudioFileConverterTest, ChannelSelectionPicksTheChannelOfAStereoFile) {
    const auto wav = fixtures_.stereo("stereo.wav", 3.0, {"-c:a", "pcm_s16le"});
    const auto m4a = fixtures_.stereo("stereo.m4a", 3.0, {"-c:a", "aac"});
    const QList<std::pair<Selection, double>> cases = {
        {Selection::standardMonoMix, test::mixLevel},
        {Selection::left, test::leftLevel},
        {Selection::right, test::rightLevel},
        {Selection::dominantActiveChannel, test::leftLevel},
    };
    for (const auto& input : {wav, m4a}) {
        for (const auto& [selection, level] : cases) {
            SCOPED_TRACE(input.filename().string() + " " + toRawValue(selection).toStdString());
            const Converted output = convert(input, selection);
            EXPECT_EQ(waveFormat(output.file()), canonicalFormat);
            EXPECT_NEAR(output.durationSeconds(), 3.0, 0.05);
            EXPECT_NEAR(output.level(), level, 0.05 * level);
        }
    }
}

// The raw 32-bit float samples of a file ffmpeg wrote.
std::vector<float> rawFloats(const std::filesystem::path& file) {
    QFile input(QString::fromStdString(file));
    EXPECT_TRUE(input.open(QIODevice::ReadOnly));
    const QByteArray bytes = input.readAll();
    std::vector<float> samples(std::size_t(bytes.size()) / sizeof(float));
    std::memcpy(samples.data(), bytes.constData(), samples.size() * sizeof(float));
    return samples;
}

TEST_F(AudioFileConverterTest, MonoMixOfAacHasTheSamplesOfFfmpegsOwnConversion) {
    // Tones with noise on both channels: every frequency band carries signal.
    const auto m4a =
        fixtures_.make("meeting.m4a", {"-f", "lavfi", "-i",
                                       "aevalsrc=0.3*sin(2*PI*220*t)+0.05*(random(0)-0.5)|"
                                       "0.2*sin(2*PI*3300*t)+0.05*(random(1)-0.5):s=48000:d=20",
                                       "-c:a", "aac", "-b:a", "128k"});
    const std::filesystem::path reference = fixtures_.folder() / "reference.raw";
    const auto result = dantrel::test::runCommand(
        QStringLiteral("ffmpeg"),
        {"-v", "error", "-y", "-i", QString::fromStdString(m4a), "-ac", "1", "-ar", "16000", "-f",
         "f32le", QString::fromStdString(reference)},
        120'000);
    ASSERT_EQ(result.exitCode, 0) << result.standardError.toStdString();
    const std::vector<float> expected = rawFloats(reference);

    const Converted output = convert(m4a);
    const std::vector<float> converted =
        TranscriptionAudioSampleReader::readMonoSamples(output.file()).samples;
    // The same decoder and resampler; the converter leaves the resampler's
    // last few samples in it, and it takes the channels' mean where ffmpeg
    // adds them at 1 / sqrt(2) each.
    ASSERT_GE(converted.size() + 64, expected.size());
    ASSERT_LE(converted.size(), expected.size());
    float largest = 0.0F;
    for (std::size_t index = 0; index < converted.size(); ++index) {
        const float scaled = float(double(expected[index]) * std::numbers::sqrt2 / 2);
        largest = std::max(largest, std::fabs(converted[index] - scaled));
    }
    EXPECT_LT(largest, 1e-5F);
}

TEST_F(AudioFileConverterTest, MonoFileHasNoRightChannel) {
    const auto mono = fixtures_.make(
        "mono.wav", {"-f", "lavfi", "-i", test::monoTone.arg(2.0), "-c:a", "pcm_s16le"});
    for (const Selection selection : {Selection::left, Selection::dominantActiveChannel}) {
        const Converted output = convert(mono, selection);
        EXPECT_NEAR(output.level(), test::leftLevel, 0.05 * test::leftLevel);
    }
    expectConversionError(mono, Selection::right, channelSpecificRefusal);
}

TEST_F(AudioFileConverterTest, MovieIsConvertedOnlyAsMonoMix) {
    const auto movie = fixtures_.movie("meeting.mp4", 3.0, {"-c:v", "libx264", "-c:a", "aac"});
    const Converted output = convert(movie, Selection::standardMonoMix);
    EXPECT_NEAR(output.level(), test::mixLevel, 0.1 * test::mixLevel);
    for (const Selection selection :
         {Selection::left, Selection::right, Selection::dominantActiveChannel}) {
        expectConversionError(movie, selection, channelSpecificRefusal);
    }
}

TEST_F(AudioFileConverterTest, BadInputIsRefusedWithItsErrorForEveryChannelSelection) {
    const auto mp3 = fixtures_.stereo("long.mp3", 12.0, {"-c:a", "libmp3lame"});
    const auto m4a = fixtures_.stereo("long.m4a", 12.0, {"-c:a", "aac"});
    QFile encoded(QString::fromStdString(m4a));
    ASSERT_TRUE(encoded.open(QIODevice::ReadOnly));
    QByteArray damaged = encoded.readAll();
    // Every 37th byte of the audio data replaced: hardly a packet decodes.
    const qsizetype mediaData = damaged.indexOf("mdat") + 4;
    const qsizetype header = damaged.indexOf("moov");
    for (qsizetype index = mediaData; index < header; index += 37) {
        damaged[index] = char(damaged[index] ^ 0x5A);
    }

    struct Case {
        const char* name;
        std::filesystem::path input;
        std::function<void(const std::exception&)> check;
    };
    const auto conversionError = [](AudioConversionError expected) {
        return [expected](const std::exception& thrown) {
            const auto* error = dynamic_cast<const AudioConversionError*>(&thrown);
            ASSERT_NE(error, nullptr) << thrown.what();
            EXPECT_EQ(*error, expected) << error->what();
        };
    };
    const auto durationMismatch = [](const std::exception& thrown) {
        const auto* error = dynamic_cast<const AudioConversionError*>(&thrown);
        ASSERT_NE(error, nullptr) << thrown.what();
        EXPECT_TRUE(error->message().startsWith(
            "Audio conversion failed: Converted audio duration mismatch: expected 12.0s, got "))
            << error->what();
    };
    const auto unreadableMedia = [](const std::exception& thrown) {
        const auto* error = dynamic_cast<const PlatformError*>(&thrown);
        ASSERT_NE(error, nullptr) << thrown.what();
        EXPECT_EQ(error->domain(), "FFmpeg");
    };
    const QList<Case> cases = {
        {"video without sound",
         fixtures_.make(
             "silent-film.mp4",
             {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=3", "-c:v", "libx264"}),
         conversionError(AudioConversionError::noAudioTrack())},
        {"a 0.05 s clip", fixtures_.stereo("click.wav", 0.05, {"-c:a", "pcm_s16le"}),
         conversionError(AudioConversionError::fileTooShort())},
        {"exactly 0.1 s", fixtures_.silentWav("tenth.wav", 1'600, 16'000),
         conversionError(AudioConversionError::fileTooShort())},
        {"a download cut short", fixtures_.truncated(mp3, "cut.mp3", 0.75), durationMismatch},
        {"audio data damaged throughout", fixtures_.write("damaged.m4a", damaged),
         durationMismatch},
        {"an empty file", fixtures_.write("empty.wav", {}), unreadableMedia},
        {"text named as audio", fixtures_.write("notes.m4a", "Call Anna about the budget.\n"),
         unreadableMedia},
    };
    for (const Case& badInput : cases) {
        for (const Selection selection : allTranscriptionAudioChannelSelections) {
            SCOPED_TRACE(std::string(badInput.name) + " " + toRawValue(selection).toStdString());
            try {
                convert(badInput.input, selection);
                ADD_FAILURE() << "conversion succeeded";
            } catch (const std::exception& error) {
                badInput.check(error);
            }
            EXPECT_EQ(convertedFilesLeftBehind(), QStringList());
        }
    }
}

TEST_F(AudioFileConverterTest, TwoHoursIsTooLong) {
    const auto input = fixtures_.silentWav("two-hours.wav", 7'200 * 8'000);
    expectConversionError<AudioConversionError>(
        input, Selection::standardMonoMix, [](const AudioConversionError& error) {
            EXPECT_EQ(error, AudioConversionError::fileTooLong(120));
            EXPECT_STREQ(error.what(), "Audio file is too long (120 min). Maximum is 120 minutes.");
        });
}

long residentKilobytes(const char* field) {
    QFile status(QStringLiteral("/proc/self/status"));
    EXPECT_TRUE(status.open(QIODevice::ReadOnly));
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith(field)) {
            return line.mid(qsizetype(std::strlen(field))).trimmed().split(' ').first().toLong();
        }
    }
    return 0;
}

// A file just under the limit is converted, block by block: its conversion
// is stopped once it has written more audio than it may hold in memory, so
// the test writes a small part of the 460 MB the whole conversion would.
TEST_F(AudioFileConverterTest, JustUnderTwoHoursConvertsWithoutHoldingTheAudioInMemory) {
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the address sanitizer pads and quarantines what is freed: the resident "
                    "size says nothing of what the conversion holds";
#endif
    const auto input = fixtures_.silentWav("nearly-two-hours.wav", 7'200 * 8'000 - 800);
    constexpr qint64 writtenBeforeStop = 64 * 1024 * 1024;
    std::stop_source stop;
    std::atomic<qint64> written = 0;
    // Starts the peak afresh from the present size.
    QFile clearRefs(QStringLiteral("/proc/self/clear_refs"));
    ASSERT_TRUE(clearRefs.open(QIODevice::WriteOnly));
    clearRefs.write("5");
    clearRefs.close();
    const long residentBefore = residentKilobytes("VmRSS:");
    {
        const std::jthread watch([&](const std::stop_token& ended) {
            while (!ended.stop_requested() && written < writtenBeforeStop) {
                for (const QString& name : convertedFilesLeftBehind()) {
                    written = std::max(written.load(), QFileInfo(QDir::temp(), name).size());
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
            }
            stop.request_stop();
        });
        EXPECT_THROW(
            converter_.convertSynchronously(input, Selection::standardMonoMix, stop.get_token()),
            CancellationError);
    }
    const long peakDuring = residentKilobytes("VmHWM:");
    EXPECT_GE(written, writtenBeforeStop) << "the conversion ended before it was stopped";
    // The conversion's own buffers take about 24 MB, whatever the length;
    // holding the converted audio written so far would add 64 MB, the
    // decoded input behind it 33 MB.
    EXPECT_LT(peakDuring - residentBefore, 40 * 1024);
}

TEST_F(AudioFileConverterTest, StoppedConversionRemovesItsFile) {
    const auto input = fixtures_.stereo("stereo.wav", 2.0, {"-c:a", "pcm_s16le"});
    std::stop_source stop;
    stop.request_stop();
    for (const Selection selection : {Selection::standardMonoMix, Selection::left}) {
        EXPECT_THROW(converter_.convertSynchronously(input, selection, stop.get_token()),
                     CancellationError);
        EXPECT_EQ(convertedFilesLeftBehind(), QStringList());
    }
}

TEST_F(AudioFileConverterTest, ConversionsRunTogetherOnWorkerThreadsIntoFilesOfTheirOwn) {
    const auto input = fixtures_.stereo("stereo.m4a", 2.0, {"-c:a", "aac"});
    const auto both =
        [&]() -> QCoro::Task<std::pair<std::filesystem::path, std::filesystem::path>> {
        auto first = converter_.convertToWhisperFormat(input, Selection::standardMonoMix);
        auto second = converter_.convertToWhisperFormat(input, Selection::right);
        std::filesystem::path firstFile = co_await first;
        std::filesystem::path secondFile = co_await second;
        co_return std::pair(firstFile, secondFile);
    };
    const auto [first, second] = dantrel::test::runTask(both());
    const Converted mix(first);
    const Converted right(second);
    EXPECT_NE(first, second);
    EXPECT_EQ(first.parent_path(), std::filesystem::path(QDir::tempPath().toStdString()));
    EXPECT_NEAR(mix.level(), test::mixLevel, 0.1 * test::mixLevel);
    EXPECT_NEAR(right.level(), test::rightLevel, 0.1 * test::rightLevel);
}

TEST_F(AudioFileConverterTest, WorkerThreadConversionRethrowsTheErrorUnchanged) {
    const auto input = fixtures_.make(
        "silent-film.mp4",
        {"-f", "lavfi", "-i", "testsrc=size=64x48:rate=5:duration=1", "-c:v", "libx264"});
    try {
        dantrel::test::runTask(
            converter_.convertToWhisperFormat(input, Selection::standardMonoMix));
        ADD_FAILURE() << "conversion succeeded";
    } catch (const AudioConversionError& error) {
        EXPECT_EQ(error, AudioConversionError::noAudioTrack());
    }
}

TEST(AudioFileConverterOutputNameTests, NameHoldsWholeSecondsAndTwelveSafeCharacters) {
    const std::filesystem::path folder = "/tmp/imports";
    const QDateTime moment = QDateTime::fromMSecsSinceEpoch(1'718'000'000'900, Qt::UTC);
    const QList<std::tuple<QDateTime, QString, std::string>> cases = {
        {moment, "3F2504E0-4F89-11D3-9A0C-0305E82C3301",
         "velmora_import_1718000000_3F2504E0-4F8.wav"},
        {moment, "{ab/c d.é_f-g12345}", "velmora_import_1718000000_abcd_f-g1234.wav"},
        {moment, "short", "velmora_import_1718000000_short.wav"},
        {moment, "../../etc/passwd", "velmora_import_1718000000_etcpasswd.wav"},
        {QDateTime::fromMSecsSinceEpoch(-1'500, Qt::UTC), "id", "velmora_import_-1_id.wav"},
    };
    for (const auto& [now, identifier, expected] : cases) {
        EXPECT_EQ(AudioFileConverter::temporaryOutputURL(folder, now, identifier),
                  folder / expected)
            << identifier.toStdString();
    }
    EXPECT_EQ(AudioFileConverter::supportedUTTypes(),
              QStringList({"public.audio", "public.movie"}));
}

} // namespace
} // namespace velmora
