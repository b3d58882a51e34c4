// Long local file jobs and the managed faster-whisper runtime, on real parts:
// the program's batch transcriber provisioning and running stand-ins for
// uv, python3 and the managed interpreter found on the runtime's own PATH,
// and the generated Whisper model as the engine a job falls back to.

#include "AppStateHarness.h"
#include "Support/FakeFasterWhisperScripts.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/AppProfile/CoreResourceBundle.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <gtest/gtest.h>

#include <filesystem>

namespace velmora {
namespace {
namespace appStateBatchRuntimeTests {

namespace fs = std::filesystem;
using dantrel::test::LogCapture;
using dantrel::test::runTask;

constexpr qint64 plentyOfSpace = qint64{100} << 30;

// A machine the batch step offers long jobs to, and one it never does.
const SystemCapabilityProfile largeMachine{
    .isAppleSilicon = true, .memoryGB = 64, .logicalCPUCount = 16};
const SystemCapabilityProfile smallMachine{
    .isAppleSilicon = true, .memoryGB = 16, .logicalCPUCount = 8};

const QByteArray batchAnswer =
    R"({"text":"from the batch runtime","language":"en","duration":5400.0,"segments":[]})";

class AppStateBatchRuntimeTest : public testing::Test {
protected:
    AppStateBatchRuntimeTest() {
        QDir root(harness_.folder.path());
        for (const char* folder :
             {"runtime-bin", "runtime-control", "bundle/Velmora_VelmoraCore.bundle"}) {
            root.mkpath(QString::fromLatin1(folder));
        }
        write(control(QStringLiteral("lib.sh")), dantrel::test::fakeLibrary);
        write(control(QStringLiteral("interpreter")), dantrel::test::fakeInterpreter, true);
        write(path(QStringLiteral("bundle/Velmora_VelmoraCore.bundle/faster_whisper_batch.py")),
              "");
        write(control(QStringLiteral("script.stdout")), batchAnswer);
        VelmoraDataLocations locations;
        locations.velmoraDirectory = path(QStringLiteral("data")).toStdString();
        harness_.batchTranscriber = std::make_shared<FasterWhisperBatchTranscriber>(
            FileOperations::standard(), locations,
            FasterWhisperBatchTranscriber::Environment{
                {QStringLiteral("PATH"), path(QStringLiteral("runtime-bin"))},
                {QStringLiteral("FAKE_CONTROL"), path(QStringLiteral("runtime-control"))}},
            16, FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
            [](const fs::path&) { return std::optional(plentyOfSpace); },
            FasterWhisperBatchTranscriber::CommandRunner{},
            QString(FasterWhisperBatchTranscriber::defaultPackageRequirement),
            CoreResourceBundle::locate({path(QStringLiteral("bundle"))}));
        harness_.capabilityProfile = [this] {
            return machine_;
        };
        harness_.placeModel(QStringLiteral("ggml-base"));
        harness_.rescan();
        harness_.makeState();
        test::AppStateHarness::settle();
    }

    QString path(const QString& relative) const { return harness_.folder.filePath(relative); }
    QString control(const QString& name) const {
        return path(QStringLiteral("runtime-control/") + name);
    }

    static void write(const QString& file, const QByteArray& content, bool executable = false) {
        dantrel::test::writeFakeRuntimeFile(file, content, executable);
    }
    void installUv() const {
        write(path(QStringLiteral("runtime-bin/uv")), dantrel::test::fakeUv, true);
    }
    void installSystemPython() const {
        write(path(QStringLiteral("runtime-bin/python3")), dantrel::test::fakeSystemPython, true);
    }
    // The exit status and standard error of one step of the stand-ins.
    void script(const QString& step, int status, const QByteArray& standardError) const {
        write(control(step + QStringLiteral(".status")), QByteArray::number(status));
        write(control(step + QStringLiteral(".stderr")), standardError);
    }

    // The runtime's commands so far, one line each: the program and its
    // first argument, paths by their last part.
    QStringList commands() const {
        QFile file(control(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        QStringList calls;
        for (const QString& line :
             QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList words = line.split(QLatin1Char('|'));
            // The helper's own end marker is no call.
            if (words.size() > 1) {
                calls.append(QFileInfo(words[0]).fileName() + QLatin1Char(' ') +
                             QFileInfo(words[1]).fileName());
            }
        }
        return calls;
    }
    int scriptRuns() const {
        return static_cast<int>(
            commands().filter(QStringLiteral("faster_whisper_batch.py")).size());
    }

    // A two-second tone handed over as a job of minutes, as a meeting
    // import names the length of the meeting it brings.
    AudioFileTranscriptionOutput transcribe(qint64 minutes) {
        AudioFileTranscriptionCoordinator::Request request;
        request.inputURL = harness_.toneFile(QStringLiteral("meeting.wav"), 2.0);
        request.language = QStringLiteral("en");
        request.backendDisplayName = harness_.state->currentFileTranscriptionBackendDisplayName();
        request.modelName = harness_.state->currentFileTranscriptionModelName();
        request.batchWorkload = BatchTranscriptionWorkload::meetingImport(minutes);
        request.processingOptions.autoCapitalize = false;
        request.processingOptions.autoPunctuate = false;
        return runTask(
            harness_.state->makeAudioFileTranscriptionCoordinator().transcribeFile(request));
    }

    test::AppStateHarness harness_;
    SystemCapabilityProfile machine_ = largeMachine;
};

TEST_F(AppStateBatchRuntimeTest, ALongLocalJobOnALargeMachineGoesThroughTheBatchRuntime) {
    installUv();
    const test::EmissionCounter engineBusy(harness_.modelManager.get(),
                                           &WhisperModelManager::isTranscribingChanged);

    const AudioFileTranscriptionOutput output = transcribe(90);

    EXPECT_EQ(output.text, QStringLiteral("from the batch runtime"));
    EXPECT_EQ(output.backendDisplayName, QStringLiteral("Whisper"));
    EXPECT_EQ(engineBusy.count(), 0);
    // The first long job provisions the runtime with uv, then runs the
    // helper on the active model's faster-whisper name.
    EXPECT_EQ(commands(), (QStringList{QStringLiteral("uv venv"), QStringLiteral("uv pip"),
                                       QStringLiteral("python3 -c"),
                                       QStringLiteral("python3 faster_whisper_batch.py")}));
    QFile log(control(QStringLiteral("log")));
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(log.readAll().contains("|--model|base|"));

    // What the batch step does not take stays with the selected engine: a
    // job under an hour, and any job on a smaller machine.
    struct Row {
        SystemCapabilityProfile machine;
        qint64 minutes;
    };
    for (const Row& row : {Row{largeMachine, 59}, Row{smallMachine, 600}}) {
        SCOPED_TRACE(row.minutes);
        machine_ = row.machine;
        EXPECT_EQ(transcribe(row.minutes).text, QStringLiteral("hello"));
    }
    EXPECT_EQ(scriptRuns(), 1);
    EXPECT_EQ(engineBusy.count(), 4);
}

TEST_F(AppStateBatchRuntimeTest, ARuntimeThatIsNotReadyLeavesTheJobToTheSelectedEngine) {
    struct Row {
        const char* name;
        std::function<void()> arrange;
        QString reason;
    };
    const Row rows[] = {
        // Neither uv nor a python on the runtime's PATH.
        {"nothing to provision with", [] {},
         QString(FasterWhisperBatchTranscriber::couldNotPrepareMessage)},
        // uv cannot install the package, and neither can the system's pip
        // it falls back on.
        {"the package does not install",
         [this] {
             installUv();
             installSystemPython();
             script(QStringLiteral("uv-pip"), 1, "No solution found for faster-whisper");
             script(QStringLiteral("pip"), 1, "No matching distribution found for faster-whisper");
         },
         QStringLiteral("No matching distribution found for faster-whisper")},
        {"the helper fails",
         [this] {
             script(QStringLiteral("uv-pip"), 0, "");
             script(QStringLiteral("pip"), 0, "");
             script(QStringLiteral("script"), 1, "CUDA driver missing");
         },
         QStringLiteral("CUDA driver missing")},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        row.arrange();
        const LogCapture log(QStringLiteral("com.dantrel.AudioFileTranscription"));

        const AudioFileTranscriptionOutput output = transcribe(120);

        EXPECT_EQ(output.text, QStringLiteral("hello"));
        const auto messages = log.messages();
        ASSERT_EQ(messages.size(), 1);
        EXPECT_EQ(messages.front().first, QtCriticalMsg);
        EXPECT_TRUE(messages.front().second.startsWith(
            QStringLiteral("High-throughput transcription unavailable, falling back: ")))
            << messages.front().second.toStdString();
        EXPECT_TRUE(messages.front().second.contains(row.reason))
            << messages.front().second.toStdString();
    }
}

} // namespace appStateBatchRuntimeTests
} // namespace
} // namespace velmora
