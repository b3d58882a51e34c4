/*
 * Runs FasterWhisperBatchTranscriber against fake uv, Python and helper programs inside a
 * temporary folder. Small files in a control folder steer the fakes, which log their command lines
 * there, so a test sets up files, runs a job or a report, and compares the log with the expected
 * commands. The tests follow a job from the disk check through provisioning and the import check
 * to the helper script and the reading of its JSON. They also cover cancelling, the model cache,
 * rebuilding, and the file lock that two instances share.
 */
#include "Support/EventLoopWait.h"
#include "Support/FakeFasterWhisperScripts.h"
#include "Support/LogCapture.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <filesystem>
#include <optional>

namespace velmora {
namespace {
namespace fasterWhisperBatchTranscriberTests {

namespace fs = std::filesystem;
using dantrel::test::fakeInterpreter;
using dantrel::test::fakeLibrary;
using dantrel::test::fakeSystemPython;
using dantrel::test::fakeUv;
using Environment = FasterWhisperBatchTranscriber::Environment;
using State = FasterWhisperRuntimePreflight::State;

// 100 << 30 is about 107 billion bytes, so the disk rule stays out of the way unless a test passes
// another value. The shift needs qint64, since the result does not fit in an int.
constexpr qint64 plentyOfSpace = qint64{100} << 30;

// Text, duration and segments have to be present for the output to be accepted; the language may
// be null or left out.
const QByteArray minimalResult = R"({"text":"hello","language":"en","duration":1.5,"segments":[]})";

class FasterWhisperBatchTranscriberTests : public ::testing::Test {
protected:
    // The interpreter is put in the control folder and not in bin, so a test starts without any
    // Python or uv on its PATH and adds what it needs. The helper script can be empty, because its
    // output is taken from the control folder.
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        QDir(root_.path()).mkpath(QStringLiteral("bin"));
        QDir(root_.path()).mkpath(QStringLiteral("control"));
        QDir(root_.path()).mkpath(QStringLiteral("bundle/Velmora_VelmoraCore.bundle"));
        write(control("lib.sh"), fakeLibrary);
        write(control("interpreter"), fakeInterpreter, true);
        write(path("bundle/Velmora_VelmoraCore.bundle/faster_whisper_batch.py"), "");
        setScriptOutput(minimalResult);
    }

    QString path(const QString& relative) const { return QDir(root_.path()).filePath(relative); }
    QString control(const QString& name) const { return path(QStringLiteral("control/") + name); }
    QString bin(const QString& name) const { return path(QStringLiteral("bin/") + name); }
    // SetUp does not create this folder, which lets a test check that a refused job has not
    // created it either.
    fs::path velmoraDirectory() const { return path(QStringLiteral("data/Dantrel")).toStdString(); }
    // Without an argument this is the runtime folder itself, with no slash at the end.
    QString runtime(const QString& relative = {}) const {
        const QString rootPath =
            QString::fromStdString((velmoraDirectory() / "MeetingBatchRuntime").string());
        return relative.isEmpty() ? rootPath : rootPath + QLatin1Char('/') + relative;
    }
    QString managedPython() const { return runtime(QStringLiteral("venv/bin/python3")); }
    QString script() const {
        return path(QStringLiteral("bundle/Velmora_VelmoraCore.bundle/faster_whisper_batch.py"));
    }

    static void write(const QString& file, const QByteArray& content, bool executable = false) {
        dantrel::test::writeFakeRuntimeFile(file, content, executable);
    }
    void installUv() { write(bin(QStringLiteral("uv")), fakeUv, true); }
    void installSystemPython(const QString& name = QStringLiteral("python3")) {
        write(bin(name), fakeSystemPython, true);
    }
    // Sets the exit status of a named step, unlike the overload without arguments, which returns
    // the path of the helper script. An empty error text leaves an earlier .stderr file of that
    // step in place, so a test that goes through several cases must delete those files in between.
    void script(const QString& step, int status, const QByteArray& standardError = {}) {
        write(control(step + QStringLiteral(".status")), QByteArray::number(status));
        if (!standardError.isEmpty()) {
            write(control(step + QStringLiteral(".stderr")), standardError);
        }
    }
    void setScriptOutput(const QByteArray& output) {
        write(control(QStringLiteral("script.stdout")), output);
    }
    // The file is empty; its mere existence is the signal.
    void flag(const QString& name) { write(control(name), {}); }
    // A managed runtime that passes the import check, made by nobody.
    void makeReadyRuntime() {
        // The "installed" flag is what makes the import check succeed, and deleting it later makes
        // the same runtime fail the check. QFile::copy does not overwrite, so this works once for
        // each runtime folder.
        QDir().mkpath(runtime(QStringLiteral("venv/bin")));
        ASSERT_TRUE(QFile::copy(control(QStringLiteral("interpreter")), managedPython()));
        flag(QStringLiteral("installed"));
    }

    VelmoraDataLocations locations() const {
        VelmoraDataLocations locations;
        locations.velmoraDirectory = velmoraDirectory();
        return locations;
    }

    // This is the complete environment of the runtime, not an addition to that of the test
    // process, so a uv or Python installed on the machine is not picked up.
    Environment environment() const {
        return {{QStringLiteral("PATH"), path(QStringLiteral("bin"))},
                {QStringLiteral("FAKE_CONTROL"), path(QStringLiteral("control"))}};
    }

    // Leaving out the environment selects the fixture's own, while an empty Environment{} really
    // means one without variables. A missing freeDiskBytes means that the free space is unknown,
    // which is not the same as zero.
    std::unique_ptr<FasterWhisperBatchTranscriber>
    make(std::optional<Environment> environment = std::nullopt, int cpuCount = 10,
         qint64 minimumFreeDiskBytes = FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
         std::optional<qint64> freeDiskBytes = plentyOfSpace, bool withScript = true,
         FasterWhisperBatchTranscriber::CommandRunner runner = {}) const {
        return std::make_unique<FasterWhisperBatchTranscriber>(
            FileOperations::standard(), locations(), environment.value_or(this->environment()),
            cpuCount, minimumFreeDiskBytes,
            [freeDiskBytes](const fs::path&) { return freeDiskBytes; }, std::move(runner),
            QStringLiteral("faster-whisper==1.2.1"),
            withScript ? CoreResourceBundle::locate({path(QStringLiteral("bundle"))})
                       : std::nullopt);
    }

    // The audio path contains a space, so the log also shows that it arrives as a single argument.
    // No such file is needed, as the fake script does not transcribe it.
    static TranscriptionResult transcribe(FasterWhisperBatchTranscriber& transcriber,
                                          std::optional<QString> language = std::nullopt,
                                          std::stop_token stopToken = {}) {
        return dantrel::test::runTask(
            transcriber.transcribe("/audio/take one.wav", std::move(language),
                                   HighThroughputBatchTranscriptionRequest{
                                       .modelName = QStringLiteral("base.en"), .workload = {}},
                                   std::move(stopToken)));
    }
    static FasterWhisperRuntimePreflight report(FasterWhisperBatchTranscriber& transcriber) {
        return dantrel::test::runTask(transcriber.runtimePreflight());
    }

    // A missing log reads as an empty list, so "nothing was run" can be compared like any other
    // result.
    QStringList log() const {
        QFile file(control(QStringLiteral("log")));
        if (!file.open(QIODevice::ReadOnly)) {
            return {};
        }
        return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    }
    // Words are joined with a bar, as in the log, so the borders between arguments stay visible
    // even where an argument contains spaces.
    QString line(const QStringList& words) const { return words.join(QLatin1Char('|')); }
    QString importCheck() const { return line({managedPython(), "-c", "import faster_whisper"}); }
    // The default of 8 threads belongs to the default of 10 processors in make(); the tail holds
    // the optional language arguments, which come last.
    QString scriptRun(const QString& threads = QStringLiteral("8"),
                      const QStringList& tail = {}) const {
        return line(QStringList{managedPython(), script(), "--audio", "/audio/take one.wav",
                                "--model", "base.en", "--cache-dir", runtime("models"),
                                "--compute-type", "int8", "--cpu-threads", threads} +
                    tail);
    }
    QString uvVenv() const { return line({bin("uv"), "venv", runtime("venv")}); }
    QString uvInstall() const {
        return line(
            {bin("uv"), "pip", "install", "--python", managedPython(), "faster-whisper==1.2.1"});
    }
    QString systemVenv() const { return line({bin("python3"), "-m", "venv", runtime("venv")}); }
    QString pipInstall() const {
        return line({managedPython(), "-m", "pip", "install", "faster-whisper==1.2.1"});
    }

    // Errors of another type are not caught here and fail the test on their own. If nothing is
    // thrown, the failure is recorded and the value returned afterwards only completes the
    // function.
    static TranscriptionError transcriptionErrorOf(const std::function<void()>& work) {
        try {
            work();
        } catch (const TranscriptionError& error) {
            return error;
        }
        ADD_FAILURE() << "no transcription error";
        return TranscriptionError::invalidResponse();
    }

    // Removes the folder with everything in it when the fixture is destroyed, so no runtime or log
    // is carried over to the next test.
    QTemporaryDir root_;
};

TEST_F(FasterWhisperBatchTranscriberTests, CommandsAreFoundOnlyOnTheRuntimesOwnPath) {
    QDir(root_.path()).mkpath(QStringLiteral("a"));
    QDir(root_.path()).mkpath(QStringLiteral("b"));
    write(path(QStringLiteral("a/python")), fakeSystemPython, true);
    write(path(QStringLiteral("a/uv")), "not executable");
    write(path(QStringLiteral("b/python3")), fakeSystemPython, true);

    const auto found = [&](const QString& searchPath, const QString& name) {
        return make(Environment{{QStringLiteral("PATH"), searchPath}})->resolveCommand(name);
    };
    // Empty pieces are skipped; a file without the execute bit is no command.
    EXPECT_EQ(found(QStringLiteral("::") + path("a"), QStringLiteral("python")),
              fs::path(path("a/python").toStdString()));
    EXPECT_EQ(found(QStringLiteral("::") + path("a"), QStringLiteral("uv")), std::nullopt);
    // A shell is present on practically every Linux system, but without a PATH entry in the given
    // environment it is not found: there is no falling back to the PATH of the test process.
    EXPECT_EQ(make(Environment{})->resolveCommand(QStringLiteral("sh")), std::nullopt);
    EXPECT_EQ(make(Environment{{QStringLiteral("HOME"), QStringLiteral("/")}})
                  ->resolveCommand(QStringLiteral("sh")),
              std::nullopt);

    // "python3" wins over "python", wherever each one is.
    const auto reported =
        report(*make(Environment{{QStringLiteral("PATH"), path("a") + ":" + path("b")}}));
    EXPECT_EQ(reported.systemPythonExecutable, fs::path(path("b/python3").toStdString()));
    EXPECT_EQ(reported.uvExecutable, std::nullopt);
    // A system Python was found but no managed runtime exists yet, so the state is needsInstall
    // and not unavailable.
    EXPECT_EQ(reported.state, State::needsInstall);
    const auto onlyPython = report(*make(Environment{{QStringLiteral("PATH"), path("a")}}));
    EXPECT_EQ(onlyPython.systemPythonExecutable, fs::path(path("a/python").toStdString()));
}

TEST_F(FasterWhisperBatchTranscriberTests, TheFreeDiskRuleDecidesBeforeAnyCheckRuns) {
    makeReadyRuntime();
    constexpr qint64 floor = FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes;
    const QString twoGigabytes = QStringLiteral(
        "Faster Whisper needs at least 2 GB free to prepare its local runtime and model cache.");
    struct Case {
        const char* name;
        qint64 floor;
        std::optional<qint64> free;
        State state;
        std::optional<QString> message;
    };
    // The comparison is strict: one byte below the floor refuses, exactly the floor passes.
    // Unknown free space does not block, and a floor of zero or less switches the rule off even
    // with 0 bytes free. The message counts in decimal units, so 1,500,000,000 bytes read as 1.5
    // GB.
    const QList<Case> cases = {
        {"one byte short", floor, floor - 1, State::unavailable, twoGigabytes},
        {"exactly the floor", floor, floor, State::ready, std::nullopt},
        {"unknown free space", floor, std::nullopt, State::ready, std::nullopt},
        {"a floor of zero is off", 0, 0, State::ready, std::nullopt},
        {"a negative floor is off", -1, 0, State::ready, std::nullopt},
        {"a floor in bytes", 1'500'000'000, 1'499'999'999, State::unavailable,
         QStringLiteral("Faster Whisper needs at least 1.5 GB free to prepare its local runtime "
                        "and model cache.")},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        // The log grows with every command, so it is cleared to let each case be compared alone.
        QFile::remove(control(QStringLiteral("log")));
        const auto transcriber = make(std::nullopt, 10, testCase.floor, testCase.free);
        const FasterWhisperRuntimePreflight reported = report(*transcriber);
        EXPECT_EQ(reported.state, testCase.state);
        EXPECT_EQ(reported.lastError, testCase.message);
        EXPECT_EQ(reported.freeDiskBytes, testCase.free);
        // The runtime on disk is the same in every case. Where the disk rule refuses, it is still
        // reported as not importable, because the import check never ran.
        EXPECT_EQ(reported.fasterWhisperImportable, testCase.state == State::ready);
        EXPECT_EQ(log(), testCase.message ? QStringList() : QStringList{importCheck()});
    }
}

TEST_F(FasterWhisperBatchTranscriberTests, AFullDiskRefusesProvisioningAndCreatesNothing) {
    installUv();
    const auto transcriber = make(std::nullopt, 10, 1'500'000'000, 1'000);
    EXPECT_EQ(transcriptionErrorOf([&] { transcribe(*transcriber); }).message(),
              QStringLiteral(
                  "Transcription failed: Faster Whisper needs at least 1.5 GB free to prepare its "
                  "local runtime and model cache."));
    // Not even the data folder may appear, so the disk check has to come before any directory is
    // made.
    EXPECT_FALSE(fs::exists(velmoraDirectory()));

    // A rebuild on a full disk deletes nothing either.
    makeReadyRuntime();
    // If the rebuild deleted first and checked the disk afterwards, the weights would be lost with
    // no room to fetch them again.
    QDir().mkpath(runtime(QStringLiteral("models")));
    write(runtime(QStringLiteral("models/model.bin")), "weights");
    const FasterWhisperRuntimePreflight rebuilt =
        dantrel::test::runTask(transcriber->repairManagedRuntime());
    EXPECT_EQ(rebuilt.state, State::unavailable);
    EXPECT_TRUE(QFile::exists(runtime(QStringLiteral("models/model.bin"))));
    EXPECT_TRUE(QFile::exists(managedPython()));
    // Neither the refused job nor the refused rebuild started a single command.
    EXPECT_EQ(log(), QStringList());
}

TEST_F(FasterWhisperBatchTranscriberTests, AComputerWithoutPythonOrUvIsRefusedCleanly) {
    // One environment has no PATH at all, the other points to a folder without any programs; both
    // must end the same way.
    for (const Environment& environment : {Environment{}, Environment{{"PATH", path("bin")}}}) {
        fs::remove_all(velmoraDirectory());
        const auto transcriber = make(environment);
        const FasterWhisperRuntimePreflight reported = report(*transcriber);
        EXPECT_EQ(reported.state, State::unavailable);
        // Having no installer is expressed by the state alone, without an error text; only the
        // attempt to transcribe produces a message.
        EXPECT_EQ(reported.lastError, std::nullopt);
        EXPECT_FALSE(reported.venvExists);
        EXPECT_FALSE(reported.managedPythonExists);

        const TranscriptionError error = transcriptionErrorOf([&] { transcribe(*transcriber); });
        EXPECT_EQ(error, TranscriptionError::transcriptionFailed(QStringLiteral(
                             "Dantrel couldn't prepare faster-whisper on this computer.")));
        EXPECT_EQ(error.message(), QStringLiteral("Transcription failed: Dantrel couldn't prepare "
                                                  "faster-whisper on this computer."));
        // The runtime folder has been made by the time the job gives up, but nothing is left
        // inside. The Hidden filter makes entries that start with a dot count as well.
        EXPECT_TRUE(QFileInfo(runtime()).isDir());
        EXPECT_TRUE(
            QDir(runtime()).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    }
}

TEST_F(FasterWhisperBatchTranscriberTests,
       TheFirstLongJobProvisionsWithUvThenEveryJobChecksAndRuns) {
    installUv();
    installSystemPython();
    // The script reports no language here, so the result falls back to the requested "de". The
    // spaces around the text must survive untouched.
    setScriptOutput(R"({"text":"  Guten Tag ","language":null,"duration":3.25,
        "segments":[{"start":0.5,"end":3.0,"text":" Guten Tag"}]})");
    const auto transcriber = make();
    EXPECT_EQ(report(*transcriber).state, State::needsInstall);

    dantrel::test::LogCapture capture(QStringLiteral("com.dantrel.FasterWhisperBatch"));
    const TranscriptionResult result = transcribe(*transcriber, QStringLiteral("de"));
    EXPECT_EQ(result,
              TranscriptionResult(
                  QStringLiteral("  Guten Tag "), QStringLiteral("de"), 3.25, QStringLiteral("de"),
                  QList<TranscriptionSegment>{{0.5, 3.0, QStringLiteral(" Guten Tag")}}));
    // The import check follows the installation and precedes the script, so an install that exits
    // with success is not taken at its word.
    EXPECT_EQ(log(),
              (QStringList{uvVenv(), uvInstall(), importCheck(),
                           scriptRun(QStringLiteral("8"), {"--language", "de"}), "script-end"}));
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_EQ(
        capture.messages().front(),
        std::make_pair(QtInfoMsg, QStringLiteral("Using managed faster-whisper runtime via uv")));
    EXPECT_TRUE(QFileInfo(runtime(QStringLiteral("models"))).isDir());

    // A ready runtime: one import check and the script, nothing logged.
    QFile::remove(control(QStringLiteral("log")));
    transcribe(*transcriber);
    EXPECT_EQ(log(), (QStringList{importCheck(), scriptRun(), "script-end"}));
    // Still the one message from the first job; the second has added none.
    EXPECT_EQ(capture.messages().size(), 1);

    const FasterWhisperRuntimePreflight reported = report(*transcriber);
    EXPECT_EQ(reported.state, State::ready);
    EXPECT_TRUE(reported.venvExists && reported.managedPythonExists &&
                reported.fasterWhisperImportable);
    EXPECT_EQ(reported.uvExecutable, fs::path(bin("uv").toStdString()));
    EXPECT_EQ(reported.managedPythonExecutable, fs::path(managedPython().toStdString()));
    EXPECT_EQ(reported.modelCacheDirectory, fs::path(runtime("models").toStdString()));
}

TEST_F(FasterWhisperBatchTranscriberTests, AFailedUvEnvironmentIsRemovedAndPython3TakesOver) {
    installUv();
    installSystemPython();
    // With both names installed, the expected command line uses python3, which shows the
    // preference also holds for building the environment.
    installSystemPython(QStringLiteral("python"));
    // Only the creation of the environment fails, so no uv install may follow it in the log.
    script(QStringLiteral("uv-venv"), 1, "uv: no interpreter found\n");
    dantrel::test::LogCapture capture(QStringLiteral("com.dantrel.FasterWhisperBatch"));
    transcribe(*make());
    // "-m venv" only runs when uv's half-made environment is gone.
    EXPECT_EQ(log(), (QStringList{uvVenv(), systemVenv(), pipInstall(), importCheck(), scriptRun(),
                                  "script-end"}));
    // The failure of uv is logged as an error before the message that names pip as the way that
    // worked.
    EXPECT_EQ(capture.messages(),
              (QList<std::pair<QtMsgType, QString>>{
                  {QtCriticalMsg,
                   QStringLiteral("uv faster-whisper setup failed; falling back to system Python")},
                  {QtInfoMsg, QStringLiteral("Using managed faster-whisper runtime via pip")}}));
}

TEST_F(FasterWhisperBatchTranscriberTests, AUvInstallThatCannotImportKeepsItsEnvironmentForPip) {
    installUv();
    installSystemPython();
    // With the seed flag set, pip can install into the environment that uv made, so no "-m venv"
    // command shows up in the log. The next test leaves the flag out and expects the environment
    // to be made again.
    flag(QStringLiteral("uv-venv.seed"));
    // uv reports success without installing anything, so only the import check can notice that the
    // package is missing.
    flag(QStringLiteral("uv-pip.noinstall"));
    dantrel::test::LogCapture capture(QStringLiteral("com.dantrel.FasterWhisperBatch"));
    transcribe(*make());
    EXPECT_EQ(log(), (QStringList{uvVenv(), uvInstall(), importCheck(), pipInstall(), importCheck(),
                                  scriptRun(), "script-end"}));
    ASSERT_EQ(capture.messages().size(), 1);
    EXPECT_EQ(capture.messages().front().second,
              QStringLiteral("Using managed faster-whisper runtime via pip"));
}

// pip cannot install into an environment without pip (as uv makes them) or
// without its interpreter (a set-up cut short): python3 makes it again, so
// the job goes on instead of failing until the user rebuilds the runtime.
TEST_F(FasterWhisperBatchTranscriberTests, AnEnvironmentPipCannotInstallIntoIsMadeAgain) {
    installSystemPython();
    // A folder tree without an interpreter looks like an environment at first sight, but nothing
    // in it can be run.
    const auto halfMade = [this] {
        ASSERT_TRUE(QDir().mkpath(runtime(QStringLiteral("venv/lib/python3.11/site-packages"))));
    };
    halfMade();
    transcribe(*make());
    EXPECT_EQ(log(),
              (QStringList{systemVenv(), pipInstall(), importCheck(), scriptRun(), "script-end"}));

    // The second half starts over: the log, the "installed" flag and the environment are removed,
    // because each of them would change the commands that follow.
    QFile::remove(control(QStringLiteral("log")));
    QFile::remove(control(QStringLiteral("installed")));
    ASSERT_TRUE(QDir(runtime(QStringLiteral("venv"))).removeRecursively());
    installUv();
    flag(QStringLiteral("uv-pip.noinstall"));
    transcribe(*make());
    // uv's environment fails the import check and has no pip, so python3 builds a new one, and the
    // check runs a second time before the script.
    EXPECT_EQ(log(), (QStringList{uvVenv(), uvInstall(), importCheck(), systemVenv(), pipInstall(),
                                  importCheck(), scriptRun(), "script-end"}));
}

TEST_F(FasterWhisperBatchTranscriberTests, ProvisioningFailuresReachTheCaller) {
    struct Case {
        const char* name;
        QString step;
        int status;
        QByteArray standardError;
        bool pipInstallsNothing;
        QString message;
    };
    // The error text is stripped of blank lines and spaces at both ends. If nothing remains, a
    // failed venv step has a sentence of its own, while a failed pip step gives an empty message.
    // When pip succeeds but the import still fails, the general message is used.
    const QList<Case> cases = {
        {"pip fails silently", "pip", 1, {}, false, {}},
        {"pip explains", "pip", 1, "  \nERROR: no matching distribution\n\n", false,
         "ERROR: no matching distribution"},
        {"venv fails silently", "system-venv", 1, " \n", false,
         "Failed to create the faster-whisper Python environment."},
        {"venv explains", "system-venv", 2, "ensurepip is not available\n", false,
         "ensurepip is not available"},
        {"still not importable",
         "pip",
         0,
         {},
         true,
         "Dantrel couldn't prepare faster-whisper on this computer."},
    };
    installSystemPython();
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.name);
        fs::remove_all(velmoraDirectory());
        // Steering files of the previous case would otherwise stay in force; the error text of
        // "pip explains", for one, would turn up in a later case.
        for (const QString& name :
             QDir(control({})).entryList({"*.status", "*.stderr", "*.noinstall"})) {
            QFile::remove(control(name));
        }
        script(testCase.step, testCase.status, testCase.standardError);
        if (testCase.pipInstallsNothing) {
            flag(QStringLiteral("pip.noinstall"));
        }
        const auto transcriber = make();
        EXPECT_EQ(transcriptionErrorOf([&] { transcribe(*transcriber); }),
                  TranscriptionError::transcriptionFailed(testCase.message));
        // A failed attempt must not leave behind something that a later report takes for a working
        // runtime.
        EXPECT_NE(report(*transcriber).state, State::ready);
    }
}

TEST_F(FasterWhisperBatchTranscriberTests, TheScriptGetsItsThreadCountAndLanguage) {
    makeReadyRuntime();
    struct Case {
        int cpuCount;
        std::optional<QString> language;
        QString threads;
        QStringList tail;
    };
    // The thread counts fit the number of processors less two, but at least one: 10 gives 8, and
    // 3, 2 and 1 all give 1. An empty language counts as none, while " PT " is passed on with its
    // spaces and capitals.
    const QList<Case> cases = {
        {1, std::nullopt, "1", {}},
        {2, QString(), "1", {}},
        {3, QStringLiteral(" PT "), "1", {"--language", " PT "}},
        {10, QStringLiteral("de"), "8", {"--language", "de"}},
    };
    for (const Case& testCase : cases) {
        SCOPED_TRACE(testCase.cpuCount);
        QFile::remove(control(QStringLiteral("log")));
        // This environment has no PATH, which is enough here because the managed interpreter is
        // called by its full path.
        transcribe(*make(Environment{{"FAKE_CONTROL", path("control")}}, testCase.cpuCount),
                   testCase.language);
        EXPECT_EQ(log(), (QStringList{importCheck(), scriptRun(testCase.threads, testCase.tail),
                                      "script-end"}));
    }
}

TEST_F(FasterWhisperBatchTranscriberTests, TheScriptsOutputBecomesTheResultOrTheError) {
    makeReadyRuntime();
    const auto transcriber = make();
    const auto result = [&](const QByteArray& output, std::optional<QString> language) {
        setScriptOutput(output);
        return transcribe(*transcriber, std::move(language));
    };
    // With no language requested, the one the script detected is reported, and requestedLanguage
    // stays empty so that the two can be told apart.
    const TranscriptionResult detected =
        result(R"({"text":"a","language":"fr","duration":1,"segments":[]})", std::nullopt);
    EXPECT_EQ(detected.language, QStringLiteral("fr"));
    EXPECT_EQ(detected.requestedLanguage, std::nullopt);
    EXPECT_EQ(detected.segments, QList<TranscriptionSegment>{});
    EXPECT_EQ(detected.qualityReport, TranscriptionQualityReport::good());
    // A null language from the script is replaced by the requested one; with neither, as in the
    // next check, the result has none.
    EXPECT_EQ(
        result(R"({"text":"a","language":null,"duration":1,"segments":[]})", QStringLiteral("it"))
            .language,
        QStringLiteral("it"));
    EXPECT_EQ(result(R"({"text":"a","duration":1,"segments":[]})", std::nullopt).language,
              std::nullopt);

    // Several megabytes of transcript arrive whole.
    const QString longText(3 * 1024 * 1024, QLatin1Char('w'));
    EXPECT_EQ(result(R"({"text":")" + longText.toUtf8() + R"(","duration":1,"segments":[]})",
                     std::nullopt)
                  .text,
              longText);

    // A line printed before the JSON, missing segments and a missing duration are each an error of
    // their own type; none is papered over with default values.
    for (const QByteArray& output : {QByteArray("Loading model...\n") + minimalResult,
                                     QByteArray(R"({"text":"a","duration":1})"),
                                     QByteArray(R"({"text":"a","segments":[]})")}) {
        setScriptOutput(output);
        EXPECT_THROW(transcribe(*transcriber), JsonReadError) << output.toStdString();
    }

    // Standard output is empty and the error text is only white space, so the message falls back
    // to the exit status.
    setScriptOutput({});
    script(QStringLiteral("script"), 2, " \n \n");
    EXPECT_EQ(transcriptionErrorOf([&] { transcribe(*transcriber); }),
              TranscriptionError::transcriptionFailed(
                  QStringLiteral("faster-whisper exited with status 2")));
    script(QStringLiteral("script"), 1, "\nmodel base.en not found\n");
    EXPECT_EQ(transcriptionErrorOf([&] { transcribe(*transcriber); }),
              TranscriptionError::transcriptionFailed(QStringLiteral("model base.en not found")));
}

TEST_F(FasterWhisperBatchTranscriberTests, AMissingScriptIsReportedAfterProvisioning) {
    installUv();
    const auto transcriber =
        make(std::nullopt, 10, FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
             plentyOfSpace, false);
    // The missing script is noticed only after the runtime has been prepared, as the log below
    // shows, and the next report still says ready because the state does not depend on the script.
    EXPECT_EQ(transcriptionErrorOf([&] { transcribe(*transcriber); }),
              TranscriptionError::transcriptionFailed(
                  QStringLiteral("Missing bundled faster-whisper helper script.")));
    EXPECT_EQ(log(), (QStringList{uvVenv(), uvInstall(), importCheck()}));
    EXPECT_EQ(report(*transcriber).state, State::ready);
}

TEST_F(FasterWhisperBatchTranscriberTests, CancellingStopsTheScript) {
    makeReadyRuntime();
    flag(QStringLiteral("script.wait"));
    const auto transcriber = make();
    std::stop_source stop;
    std::exception_ptr failure;
    bool finished = false;
    // The exception is stored rather than left in the task, so the test can wait for the end in
    // the event loop and look at the failure afterwards. The finished flag is set on both paths,
    // or a failure would leave the wait hanging until it gives up.
    const auto run = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<TranscriptionResult> task =
                transcriber->transcribe("/audio/take one.wav", std::nullopt, {}, stop.get_token());
            co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        finished = true;
    };
    // A QCoro task starts running as soon as it is called; the task is kept in a variable while
    // the event loop carries it on.
    const QCoro::Task<> running = run();
    // The file of process ids shows that the script is running. Stopping earlier would test a
    // cancelled preparation instead.
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return QFile::exists(control("script.pids")); }));
    stop.request_stop();
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return finished; }));
    EXPECT_THROW(std::rethrow_exception(failure), CancellationError);
    // The script writes this line when it ends by itself, so its absence shows that it was cut
    // short.
    EXPECT_FALSE(log().contains(QStringLiteral("script-end")));

    // Cancelled before it starts: nothing runs at all.
    QFile::remove(control(QStringLiteral("log")));
    EXPECT_THROW(transcribe(*transcriber, std::nullopt, stop.get_token()), CancellationError);
    EXPECT_EQ(log(), QStringList());
}

TEST_F(FasterWhisperBatchTranscriberTests, AReportCarriesTheRunnersError) {
    makeReadyRuntime();
    installSystemPython();
    const auto failing = [](fs::path, QStringList, Environment,
                            std::stop_token) -> QCoro::Task<FasterWhisperCommandOutput> {
        throw PlatformError(QStringLiteral("NSPOSIXErrorDomain"), 13,
                            QStringLiteral("Permission denied"));
        // Never reached, but the co_return is what makes this lambda a coroutine. Without it the
        // error would be thrown by the call itself and not delivered through the task.
        co_return FasterWhisperCommandOutput{};
    };
    const FasterWhisperRuntimePreflight reported =
        report(*make(std::nullopt, 10, FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
                     plentyOfSpace, true, failing));
    // The runtime could not be checked, but a system Python is there to build a new one, hence
    // needsInstall. The runner's error is kept in the report instead of being thrown.
    EXPECT_EQ(reported.state, State::needsInstall);
    EXPECT_FALSE(reported.fasterWhisperImportable);
    EXPECT_EQ(reported.lastError, QStringLiteral("Permission denied"));

    // A working interpreter is enough, with no installer anywhere.
    const FasterWhisperRuntimePreflight ready =
        report(*make(Environment{{"FAKE_CONTROL", path("control")}}));
    EXPECT_EQ(ready.state, State::ready);
    // Without the flag the import check fails. With no PATH there is also nothing to install with,
    // so the state is unavailable; the last check adds the PATH with its system Python and gets
    // needsInstall.
    QFile::remove(control(QStringLiteral("installed")));
    EXPECT_EQ(report(*make(Environment{{"FAKE_CONTROL", path("control")}})).state,
              State::unavailable);
    EXPECT_EQ(report(*make()).state, State::needsInstall);
}

TEST_F(FasterWhisperBatchTranscriberTests, ModelCacheSizeCountsVisibleRegularFilesOnly) {
    QDir(root_.path()).mkpath(QStringLiteral("outside"));
    write(path(QStringLiteral("outside/big.bin")), QByteArray(5000, 'x'));
    QDir().mkpath(runtime(QStringLiteral("models/org/model/.cache")));
    write(runtime(QStringLiteral("models/org/model/weights.bin")), QByteArray(300, 'w'));
    write(runtime(QStringLiteral("models/config.json")), QByteArray(20, 'c'));
    write(runtime(QStringLiteral("models/.lock")), QByteArray(7, 'l'));
    write(runtime(QStringLiteral("models/org/model/.cache/hidden.bin")), QByteArray(9, 'h'));
    fs::create_symlink(path("outside").toStdString(), runtime("models/linked").toStdString());
    fs::create_symlink(path("outside/big.bin").toStdString(),
                       runtime("models/big.bin").toStdString());

    const auto transcriber = make();
    // Only 300 + 20 bytes count. The 7 bytes of the hidden file, the 9 inside the hidden folder
    // and the 5000 behind the two links are left out.
    EXPECT_EQ(transcriber->directorySize(runtime("models").toStdString()), 320);
    // A folder that does not exist has size zero and is not an error.
    EXPECT_EQ(transcriber->directorySize(runtime("missing").toStdString()), 0);
    EXPECT_EQ(report(*transcriber).modelCacheBytes, 320);
}

TEST_F(FasterWhisperBatchTranscriberTests, ClearingAndRebuildingStayInsideTheRuntimeFolder) {
    installUv();
    makeReadyRuntime();
    QDir(root_.path()).mkpath(QStringLiteral("outside"));
    write(path(QStringLiteral("outside/keep.txt")), "keep");
    QDir().mkpath(runtime(QStringLiteral("models/org")));
    write(runtime(QStringLiteral("models/org/weights.bin")), QByteArray(100, 'w'));
    // Clearing has to delete the link itself; following it would empty the folder outside.
    fs::create_symlink(path("outside").toStdString(), runtime("models/linked").toStdString());
    // A venv links to the system's interpreter folder.
    fs::create_symlink(path("outside").toStdString(), runtime("venv/lib-link").toStdString());
    const auto transcriber = make();

    const FasterWhisperRuntimePreflight cleared =
        dantrel::test::runTask(transcriber->clearModelCache());
    EXPECT_EQ(cleared.state, State::ready);
    EXPECT_EQ(cleared.lastError, std::nullopt);
    EXPECT_EQ(cleared.modelCacheBytes, 0);
    EXPECT_TRUE(
        QDir(runtime("models")).isEmpty(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot));
    // Clearing touches the models only, so the interpreter stays and the runtime is still ready
    // without a new installation.
    EXPECT_TRUE(QFile::exists(managedPython()));
    EXPECT_TRUE(QFile::exists(path("outside/keep.txt")));

    write(runtime(QStringLiteral("models/weights.bin")), QByteArray(100, 'w'));
    // The flag lies outside the runtime folder and would outlive the deleted environment, making a
    // rebuild that installs nothing look successful.
    QFile::remove(control(QStringLiteral("installed")));
    const FasterWhisperRuntimePreflight rebuilt =
        dantrel::test::runTask(transcriber->repairManagedRuntime());
    EXPECT_EQ(rebuilt.state, State::ready);
    EXPECT_EQ(rebuilt.lastError, std::nullopt);
    // Unlike clearing, a rebuild removes the whole runtime, so the model written just above is
    // gone too.
    EXPECT_FALSE(QFile::exists(runtime("models")));
    EXPECT_FALSE(QFileInfo::exists(runtime("venv/lib-link")));
    EXPECT_TRUE(QFile::exists(path("outside/keep.txt")));
    // The first import check belongs to the report after clearing. The rebuild then creates,
    // installs and checks, and the last check is for the report it returns.
    EXPECT_EQ(log(),
              (QStringList{importCheck(), uvVenv(), uvInstall(), importCheck(), importCheck()}));

    // A rebuild that cannot provision says why in its report.
    script(QStringLiteral("uv-pip"), 1, "network down\n");
    QFile::remove(control(QStringLiteral("installed")));
    const FasterWhisperRuntimePreflight failed = dantrel::test::runTask(
        make(Environment{{"PATH", path("bin")}, {"FAKE_CONTROL", path("control")}})
            ->repairManagedRuntime());
    // uv is still on the PATH, so another attempt is possible and the state is not unavailable.
    EXPECT_EQ(failed.state, State::needsInstall);
    EXPECT_EQ(
        failed.lastError,
        QStringLiteral(
            "Transcription failed: Dantrel couldn't prepare faster-whisper on this computer."));
}

// Two long jobs on a ready runtime, from two instances: both scripts run at
// once, sharing the lock.
TEST_F(FasterWhisperBatchTranscriberTests, ScriptsOfSeveralJobsRunSideBySide) {
    makeReadyRuntime();
    // Each script waits until "script.release" appears, which holds the moment when both are
    // running.
    flag(QStringLiteral("script.wait"));
    const auto first = make();
    const auto second = make();
    int finished = 0;
    const auto run = [&](FasterWhisperBatchTranscriber& transcriber) -> QCoro::Task<> {
        QCoro::Task<TranscriptionResult> task =
            transcriber.transcribe("/audio/take one.wav", std::nullopt, {}, {});
        co_await std::move(task);
        ++finished;
    };
    const QCoro::Task<> firstRun = run(*first);
    const QCoro::Task<> secondRun = run(*second);
    // Each running script adds a line with its process id. Two lines before the release mean that
    // neither job waited for the other; with an exclusive lock the second line would not come.
    const auto scriptsWaiting = [&] {
        QFile file(control(QStringLiteral("script.pids")));
        return file.open(QIODevice::ReadOnly) && file.readAll().count('\n') == 2;
    };
    // A failed expectation does not end the test, so the release below still happens and the
    // waiting scripts are let go.
    EXPECT_TRUE(dantrel::test::runEventLoopUntil(scriptsWaiting));
    flag(QStringLiteral("script.release"));
    ASSERT_TRUE(dantrel::test::runEventLoopUntil([&] { return finished == 2; }));
}

// The settings panel's instance rebuilds while the application's instance
// runs a script on the same folder: the rebuild waits for the script.
TEST_F(FasterWhisperBatchTranscriberTests, ARebuildWaitsForARunningScriptOfAnotherInstance) {
    installUv();
    makeReadyRuntime();
    // Keeps the script, and with it the shared lock, in place until the test has looked at the
    // state of the rebuild.
    flag(QStringLiteral("script.wait"));
    const auto application = make();
    const auto settings = make();

    std::optional<TranscriptionResult> result;
    std::exception_ptr failure;
    bool transcribed = false;
    const auto run = [&]() -> QCoro::Task<> {
        try {
            QCoro::Task<TranscriptionResult> task =
                application->transcribe("/audio/take one.wav", std::nullopt, {}, {});
            result = co_await std::move(task);
        } catch (...) {
            failure = std::current_exception();
        }
        transcribed = true;
    };
    const QCoro::Task<> transcribing = run();
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return QFile::exists(control("script.pids")); }));

    // The script holds the lock shared: nobody may take it alone.
    const int probe = ::open(
        QFile::encodeName(QString::fromStdString(application->lockFile().string())).constData(),
        O_RDWR | O_CLOEXEC);
    ASSERT_GE(probe, 0);
    EXPECT_NE(::flock(probe, LOCK_EX | LOCK_NB), 0);
    ::close(probe);

    std::optional<FasterWhisperRuntimePreflight> rebuilt;
    const auto rebuild = [&]() -> QCoro::Task<> {
        QCoro::Task<FasterWhisperRuntimePreflight> task = settings->repairManagedRuntime();
        rebuilt = co_await std::move(task);
    };
    // The rebuild starts right here and runs up to its first wait, so the two checks below see how
    // far it got while the script is still held.
    const QCoro::Task<> rebuilding = rebuild();
    // Had the rebuild not waited, the script's environment would be gone now.
    EXPECT_TRUE(QFile::exists(managedPython()));
    EXPECT_FALSE(rebuilt);

    flag(QStringLiteral("script.release"));
    ASSERT_TRUE(
        dantrel::test::runEventLoopUntil([&] { return transcribed && rebuilt.has_value(); }));
    // Rethrown so that the test reports the real cause, and not just a missing result.
    if (failure) {
        std::rethrow_exception(failure);
    }
    ASSERT_TRUE(result);
    EXPECT_EQ(result->text, QStringLiteral("hello"));
    const QStringList lines = log();
    // indexOf gives -1 for a missing line, which would satisfy the comparison below, so both lines
    // are required first.
    ASSERT_TRUE(lines.contains(QStringLiteral("script-end")));
    ASSERT_TRUE(lines.contains(uvVenv()));
    // The script's last line must come before the first command of the rebuild, so the environment
    // was not replaced under the running script.
    EXPECT_LT(lines.indexOf(QStringLiteral("script-end")), lines.indexOf(uvVenv()));
    EXPECT_EQ(rebuilt->state, State::ready);
}

} // namespace fasterWhisperBatchTranscriberTests
} // namespace
} // namespace velmora
