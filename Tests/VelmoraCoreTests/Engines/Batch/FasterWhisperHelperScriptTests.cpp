/*
 * Runs the bundled helper script in a real python3 process, with a stub in place of the
 * faster-whisper package, and checks both ends of the exchange. The fixture lays out a temporary
 * data directory whose virtual environment links to the system's interpreter; PYTHONPATH leads the
 * script to the stub, and STUB_RECORD names the JSON file where the stub notes its arguments. A
 * test transcribes through FasterWhisperBatchTranscriber, compares the result or error it gets
 * back, and may then read the record to see what the script passed on.
 */
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Engines/TranscriptionError.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {

namespace fs = std::filesystem;

// Stands in for the faster-whisper package: records how it was called, and
// prints to standard output the way libraries do, from Python and natively.
const char* const stubPackage = R"py(import json, os
print("stub: importing")
os.write(1, b"native noise\n")

class Segment:
    def __init__(self, start, end, text):
        self.start, self.end, self.text = start, end, text

class Info:
    def __init__(self, language, duration):
        self.language, self.duration = language, duration

def record(**values):
    path = os.environ["STUB_RECORD"]
    data = json.load(open(path)) if os.path.exists(path) else {}
    data.update(values)
    json.dump(data, open(path, "w"))

class WhisperModel:
    def __init__(self, model_size_or_path, device="auto", compute_type="default", cpu_threads=0,
                 download_root=None, **options):
        record(model=model_size_or_path, device=device, compute_type=compute_type,
               cpu_threads=cpu_threads, download_root=download_root)
        if model_size_or_path == "broken":
            raise RuntimeError("model broken is not available")
        os.makedirs(os.path.join(download_root, "models--stub"), exist_ok=True)

    def transcribe(self, audio, language=None, **options):
        record(audio=audio, language=language)
        print("stub: transcribing")
        def pieces():
            yield Segment(0.0, 1.5, " Hello")
            yield Segment(1.5, 2.25, " w\u00f6rld")
        return pieces(), Info(language or "en", 2.25)
)py";

// Searches the two system directories first, so a python3 that comes earlier in PATH, such as one
// from an active virtual environment, is used only when the system has none. The result is empty
// when both searches fail.
QString systemPython3() {
    const QString installed = QStandardPaths::findExecutable(
        QStringLiteral("python3"), {QStringLiteral("/usr/bin"), QStringLiteral("/bin")});
    return installed.isEmpty() ? QStandardPaths::findExecutable(QStringLiteral("python3"))
                               : installed;
}

class FasterWhisperHelperScriptTests : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure in SetUp makes GoogleTest skip the test body, so no test runs with an
        // empty interpreter path.
        ASSERT_FALSE(systemPython3().isEmpty())
            << "python3 is missing; scripts/setup.sh installs it";
        const QDir root(root_.path());
        root.mkpath(QStringLiteral("stub/faster_whisper"));
        // The __init__.py makes the directory importable as faster_whisper once its parent, stub,
        // is on PYTHONPATH.
        write(root.filePath(QStringLiteral("stub/faster_whisper/__init__.py")), stubPackage);
        // Four bytes are enough because the stub never opens the audio. The file must exist,
        // though: a missing one is reported as an error before any transcription.
        write(root.filePath(QStringLiteral("take.wav")), "RIFF");
        velmora_ = root.filePath(QStringLiteral("data/Dantrel")).toStdString();
        // The managed interpreter is the system's, as in a real venv.
        fs::create_directories(velmora_ / "MeetingBatchRuntime/venv/bin");
        fs::create_symlink(systemPython3().toStdString(),
                           velmora_ / "MeetingBatchRuntime/venv/bin/python3");
    }

    static void write(const QString& file, const QByteArray& content) {
        QFile output(file);
        ASSERT_TRUE(output.open(QIODevice::WriteOnly));
        output.write(content);
    }

    QString record() const { return QDir(root_.path()).filePath(QStringLiteral("record.json")); }
    // The stub first writes this file when the script constructs WhisperModel, so a failure to
    // open it means the script did not get that far.
    QJsonObject recorded() const {
        QFile file(record());
        EXPECT_TRUE(file.open(QIODevice::ReadOnly));
        return QJsonDocument::fromJson(file.readAll()).object();
    }

    VelmoraDataLocations locations() const {
        VelmoraDataLocations locations;
        locations.velmoraDirectory = velmora_;
        return locations;
    }

    // The environment pairs are what the stub lives on: PYTHONPATH makes it importable, and its
    // record() looks up STUB_RECORD without a default. The lambda gives no value for any path, so
    // nothing measured on the host enters through it.
    FasterWhisperBatchTranscriber make() const {
        return FasterWhisperBatchTranscriber(
            FileOperations::standard(), locations(),
            {{QStringLiteral("PYTHONPATH"), QDir(root_.path()).filePath(QStringLiteral("stub"))},
             {QStringLiteral("STUB_RECORD"), record()}},
            10, FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
            [](const fs::path&) { return std::optional<qint64>(); }, {},
            QString(FasterWhisperBatchTranscriber::defaultPackageRequirement),
            CoreResourceBundle::locate({QStringLiteral(DANTREL_BUILD_DIR)}));
    }

    // Audio names are resolved against the temporary directory. A new transcriber is built for
    // each call, so two calls in one test have just the files on disk in common.
    TranscriptionResult transcribe(const QString& model, std::optional<QString> language,
                                   const QString& audio = QStringLiteral("take.wav")) {
        FasterWhisperBatchTranscriber transcriber = make();
        return dantrel::test::runTask(transcriber.transcribe(
            QDir(root_.path()).filePath(audio).toStdString(), std::move(language),
            HighThroughputBatchTranscriptionRequest{.modelName = model, .workload = {}}, {}));
    }

    QTemporaryDir root_;
    fs::path velmora_;
};

// The stub prints while it is imported and again while it transcribes, once straight to file
// descriptor 1, so the equality holds only if that noise stays out of the decoded result. The text
// is the joined segments without the outer blank, " Hello" + " wörld" giving "Hello wörld", while
// the segments keep their leading spaces.
TEST_F(FasterWhisperHelperScriptTests, TheBundledScriptPrintsOnlyItsResult) {
    const TranscriptionResult result = transcribe(QStringLiteral("base.en"), QStringLiteral("de"));
    EXPECT_EQ(result, TranscriptionResult(
                          QStringLiteral("Hello w\u00f6rld"), QStringLiteral("de"), 2.25,
                          QStringLiteral("de"),
                          QList<TranscriptionSegment>{{0.0, 1.5, QStringLiteral(" Hello")},
                                                      {1.5, 2.25, QStringLiteral(" w\u00f6rld")}}));
    const QString cache =
        QString::fromStdString((velmora_ / "MeetingBatchRuntime/models").string());
    const QJsonObject call = recorded();
    EXPECT_EQ(call.value("model").toString(), QStringLiteral("base.en"));
    EXPECT_EQ(call.value("device").toString(), QStringLiteral("cpu"));
    EXPECT_EQ(call.value("compute_type").toString(), QStringLiteral("int8"));
    EXPECT_EQ(call.value("cpu_threads").toInt(), 8);
    EXPECT_EQ(call.value("download_root").toString(), cache);
    EXPECT_EQ(call.value("language").toString(), QStringLiteral("de"));
    // Models land in the cache that clearing empties.
    EXPECT_TRUE(QFileInfo(cache + QStringLiteral("/models--stub")).isDir());

    // Without a language the script detects one and asks for none.
    QFile::remove(record());
    // The stub merges new values into an existing record, so the old file has to go first or its
    // "de" could pass for this run's value. The "en" comes from the stub, which falls back to it
    // when it is given no language.
    EXPECT_EQ(transcribe(QStringLiteral("base.en"), std::nullopt).language, QStringLiteral("en"));
    // isNull() is false for a key that is absent, so this also proves that the script passed None
    // and the stub recorded it.
    EXPECT_TRUE(recorded().value("language").isNull());
}

TEST_F(FasterWhisperHelperScriptTests, FailuresExitNonZeroWithAReason) {
    // The whole standard error is the message, the reason last.
    const auto messageOf = [&](const QString& model, const QString& audio) {
        // Other exception types are not caught here and fail the test by themselves.
        try {
            transcribe(model, std::nullopt, audio);
        } catch (const TranscriptionError& error) {
            return error.payloadText();
        }
        ADD_FAILURE() << "no error";
        return QString();
    };
    // The leading line break in the expected ending shows that other output may come before the
    // reason, which must still stand on a line of its own.
    EXPECT_TRUE(
        messageOf(QStringLiteral("broken"), QStringLiteral("take.wav"))
            .endsWith(QStringLiteral("\nfaster-whisper failed: model broken is not available")));
    // Here the whole message is compared, so nothing else may reach standard error when the audio
    // file is missing.
    EXPECT_EQ(messageOf(QStringLiteral("base.en"), QStringLiteral("missing.wav")),
              QStringLiteral("faster-whisper helper: Audio file not found: ") +
                  QDir(root_.path()).filePath(QStringLiteral("missing.wav")));
}

} // namespace
} // namespace velmora
