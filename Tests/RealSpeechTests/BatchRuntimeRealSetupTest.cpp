// The long-job runtime as a user's machine meets it: a real virtual
// environment made with uv or python3 and pip from the package index, the
// helper script on a long recording with the hub's model lookup, reuse of a
// ready runtime, damaged environments made again, and an unreachable index.
#include "Support/RealSpeech/RealSpeechCache.h"
#include "Support/RealSpeech/ReferenceRecognizers.h"
#include "Support/RealSpeech/SpokenSentence.h"
#include "Support/RealSpeech/WordErrorRate.h"
#include "Support/RunTask.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperBatchTranscriber.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/PlatformError.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QThread>

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <memory>

namespace velmora {
namespace {
namespace batchRuntimeRealSetupTest {

namespace fs = std::filesystem;
using Environment = FasterWhisperBatchTranscriber::Environment;
using State = FasterWhisperRuntimePreflight::State;

// One child run of the runtime, as the default runner ran it.
struct RecordedCommand {
    // Copied from the runner's parameters, since the run itself moves them away. Full paths are
    // kept, so a test can tell which uv or python3 was used.
    QString executable;
    QStringList arguments;
    // Stays 0 until the run has returned or thrown.
    double seconds = 0;
    // Compares whole arguments, not parts of them. "uv venv DIR", "python3 -m venv DIR" and "uv
    // pip install ..." count, but a run whose argument is only a path that holds the word venv
    // does not.
    bool installs() const {
        return arguments.contains(QStringLiteral("install")) ||
               arguments.contains(QStringLiteral("venv"));
    }
    // Looks at the first argument only, so "python3 helper.py ..." counts and "python3 -m pip ..."
    // does not. The empty check has to come first, because first() may not be called on an empty
    // list.
    bool runsScript() const {
        return !arguments.isEmpty() && arguments.first().endsWith(QStringLiteral(".py"));
    }
};

using CommandLog = QList<RecordedCommand>;

// The default runner, with every command and its wall time written down.
FasterWhisperBatchTranscriber::CommandRunner recordingRunner(std::shared_ptr<CommandLog> log) {
    // The log is shared with the test, which reads and clears the same list the runner appends to.
    // The coroutine reaches the captured pointer through the lambda object, so the runner must
    // stay alive until its task has ended.
    return [log](fs::path executable, QStringList arguments, Environment environment,
                 std::stop_token stopToken) -> QCoro::Task<FasterWhisperCommandOutput> {
        const auto start = std::chrono::steady_clock::now();
        // This copy has to be made before the call below moves the executable and the arguments;
        // taken afterwards, the record could be empty.
        RecordedCommand command{QString::fromStdString(executable.string()), arguments};
        // Entries are appended when a command ends, so the log is in order of completion. The
        // tests rely on this when they expect the venv command at index 0 and the package install
        // at index 1.
        const auto finish = [&] {
            command.seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            log->append(command);
        };
        try {
            FasterWhisperCommandOutput output = co_await FasterWhisperBatchTranscriber::runCommand(
                std::move(executable), std::move(arguments), std::move(environment),
                std::move(stopToken));
            finish();
            co_return output;
        } catch (...) {
            // A command that throws is logged with its time as well, and the exception then goes
            // on unchanged, so the transcriber sees what it would see without the recording.
            finish();
            throw;
        }
    };
}

// The kind is a pointer to one of the predicates of RecordedCommand, so one loop serves both sums.
// With installs of 2 s and 10 s and a script run of 20 s, installs gives 12 and runsScript gives
// 20.
double secondsOf(const CommandLog& log, bool (RecordedCommand::*kind)() const) {
    double total = 0;
    for (const RecordedCommand& command : log) {
        total += (command.*kind)() ? command.seconds : 0;
    }
    return total;
}

// Keeps the order of the log. Arguments are joined by single spaces without quoting, so the lines
// are good for matching fragments and for failure messages, not for running again.
QStringList installCommands(const CommandLog& log) {
    QStringList lines;
    for (const RecordedCommand& command : log) {
        if (command.installs()) {
            lines << command.executable + QLatin1Char(' ') +
                         command.arguments.join(QLatin1Char(' '));
        }
    }
    return lines;
}

// Must be called from inside a catch block: the bare throw raises the exception being handled
// again to sort it by type, and with none in flight it would end the program. The two specific
// handlers stand before the general one so that their own texts are used. An exception outside
// these three kinds passes on to the caller.
QString failureText() {
    try {
        throw;
    } catch (const TranscriptionError& error) {
        return error.message();
    } catch (const PlatformError& error) {
        return error.description();
    } catch (const std::exception& error) {
        return QString::fromUtf8(error.what());
    }
}

// Blocks without a time limit, because an install or a long conversion has no useful upper bound.
// The error text is written only on failure.
bool run(const QString& program, const QStringList& arguments, QString& error) {
    QProcess process;
    // With both channels merged, the one readAll() below returns the tool's normal output and its
    // error output together.
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.start(program, arguments);
    const bool finished = process.waitForFinished(-1);
    // The exit code means something only after a normal exit, so a crash is ruled out first. A
    // program that could not be started makes waitForFinished() return false and ends up as a
    // failure too, with no output after the colon.
    if (finished && process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0) {
        return true;
    }
    error = program + QStringLiteral(" failed: ") + QString::fromUtf8(process.readAll());
    return false;
}

// What is slow to make is static and made once; the data folder is a plain member, so each case
// starts without a runtime and cannot profit from one that another case installed.
class BatchRuntimeRealSetupTest : public ::testing::Test {
protected:
    // Shared by the cases: uv from the package index, a home folder of their
    // own, and the long recording.
    static void SetUpTestSuite() {
        suite_ = std::make_unique<QTemporaryDir>();
        QString error;
        // The --target option puts uv into a folder of the suite, whose bin folder
        // userEnvironment() puts on the path. The recording is composed only if this install
        // worked, so the error kept is that of the first step that failed.
        if (!run(dantrel::test::RealSpeechCache::python(),
                 {QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("install"),
                  QStringLiteral("--quiet"), QStringLiteral("--target"), suitePath("uv"),
                  QStringLiteral("uv")},
                 error) ||
            !composeLongRecording(error)) {
            // Kept as text here and asserted in SetUp(), so that each case fails with the reason
            // instead of running on half-made inputs.
            suiteError_ = error;
        }
        QDir().mkpath(suitePath("home"));
    }
    // Destroying the QTemporaryDir deletes uv, the home folder and the recordings, so nothing may
    // use suitePath() after this.
    static void TearDownTestSuite() { suite_.reset(); }

    static QString suitePath(const QString& relative) {
        return QDir(suite_->path()).filePath(relative);
    }
    static QString longRecording() { return suitePath("long.wav"); }

    // The dictation sentences three times over with a second of silence
    // between them: about a minute and a half at 16 kHz.
    static bool composeLongRecording(QString& error) {
        const QList<dantrel::test::SpokenSentence>& sentences =
            dantrel::test::SpokenSentence::englishDictation();
        const QString silence = suitePath("silence.wav");
        // sox joins files only if their rate and channel count agree, so the silence is made as
        // 22050 Hz mono to match the spoken files. The -n option stands for an empty input, of
        // which trim keeps the first second.
        if (!run(QStringLiteral("sox"),
                 {QStringLiteral("-n"), QStringLiteral("-r"), QStringLiteral("22050"),
                  QStringLiteral("-c"), QStringLiteral("1"), QStringLiteral("-b"),
                  QStringLiteral("16"), silence, QStringLiteral("trim"), QStringLiteral("0"),
                  QStringLiteral("1")},
                 error)) {
            return false;
        }
        QStringList pieces;
        QStringList words;
        for (int round = 0; round < 3; ++round) {
            for (qsizetype index = 0; index < sentences.size(); ++index) {
                const QString wav = suitePath(QStringLiteral("sentence-%1.wav").arg(index));
                // Only the first round speaks; the later rounds list the same files again. For 10
                // sentences that makes 10 spoken files, but 60 pieces and 30 texts. The first of
                // these files also serves as shortRecording().
                if (round == 0 && !sentences[index].speak(wav)) {
                    error = QStringLiteral("espeak-ng could not speak ") + sentences[index].text;
                    return false;
                }
                pieces << wav << silence;
                words << sentences[index].text;
            }
        }
        // The texts are joined in the order in which the audio is, which the word error rate
        // depends on.
        reference_ = words.join(QLatin1Char(' '));
        // Options before the last file name apply to the output, so the joined audio is resampled
        // to 16 kHz while the inputs are read at their own rate.
        return run(QStringLiteral("sox"),
                   pieces +
                       QStringList{QStringLiteral("-r"), QStringLiteral("16000"), longRecording()},
                   error);
    }

    // A fatal failure here keeps the body of the case from running. The suite's error comes first,
    // as it explains best why later files are absent.
    void SetUp() override {
        ASSERT_TRUE(suiteError_.isEmpty()) << suiteError_.toStdString();
        ASSERT_REAL_SPEECH_READY(dantrel::test::RealSpeechCache::fasterWhisperModel("base.en"),
                                 dantrel::test::RealSpeechCache::whisperModel("ggml-base.en"),
                                 dantrel::test::RealSpeechCache::whisperCli(),
                                 dantrel::test::RealSpeechCache::python());
        ASSERT_TRUE(data_.isValid());
    }

    // What a user's session would hand the runtime, kept to what matters
    // here: the search path, the home folder its installers cache into, the
    // certificate and hub settings of this machine. The machine's local
    // wheel folder is left out, so packages come from the index.
    static Environment userEnvironment(bool withUv) {
        // The environment starts out empty and takes over only the names matched below, so any
        // other setting of this machine stays out of the child processes.
        const QProcessEnvironment process = QProcessEnvironment::systemEnvironment();
        Environment environment;
        for (const QString& name : process.keys()) {
            // PIP_CERT is caught by the suffix, but SSL_CERT_FILE and REQUESTS_CA_BUNDLE do not
            // end in _CERT and need naming.
            if (name.startsWith(QStringLiteral("HF_")) || name.endsWith(QStringLiteral("_CERT")) ||
                name == QStringLiteral("SSL_CERT_FILE") ||
                name == QStringLiteral("REQUESTS_CA_BUNDLE") ||
                name == QStringLiteral("PIP_DEFAULT_TIMEOUT")) {
                environment.insert(name, process.value(name));
            }
        }
        const QString systemPath = QStringLiteral("/usr/bin:/bin");
        // The uv folder goes in front of the system folders. Without it the runtime has to make do
        // with the system's python3, which is the path the pip case tests.
        environment.insert(QStringLiteral("PATH"),
                           withUv ? suitePath("uv/bin") + QLatin1Char(':') + systemPath
                                  : systemPath);
        environment.insert(QStringLiteral("HOME"), suitePath("home"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        // The installers keep what they fetch in the suite's cache, as on a
        // user's machine they keep it in theirs: a later run of the suite
        // sets the runtime up again without downloading the packages again.
        const QString installers =
            dantrel::test::RealSpeechCache::folder() + QStringLiteral("/installers/");
        environment.insert(QStringLiteral("PIP_CACHE_DIR"), installers + QStringLiteral("pip"));
        environment.insert(QStringLiteral("UV_CACHE_DIR"), installers + QStringLiteral("uv"));
        return environment;
    }

    // The data folder lies below data_, so two transcribers made in one case would share a
    // runtime, while those of different cases do not. The caller keeps its own pointer to the log
    // to read it after a job.
    std::unique_ptr<FasterWhisperBatchTranscriber> make(Environment environment,
                                                        std::shared_ptr<CommandLog> log) const {
        VelmoraDataLocations locations;
        locations.velmoraDirectory = QDir(data_.path()).filePath("Dantrel").toStdString();
        return std::make_unique<FasterWhisperBatchTranscriber>(
            FileOperations::standard(), locations, std::move(environment),
            QThread::idealThreadCount(), FasterWhisperBatchTranscriber::defaultMinimumFreeDiskBytes,
            FasterWhisperBatchTranscriber::DiskSpaceProvider{}, recordingRunner(std::move(log)),
            QString(FasterWhisperBatchTranscriber::defaultPackageRequirement),
            CoreResourceBundle::locate({QStringLiteral(DANTREL_BUILD_DIR)}));
    }

    // base.en is fetched from the hub as Systran/faster-whisper-base.en,
    // which this machine's hub refuses (403). The hub client then serves a
    // snapshot already in its cache, so the model cache is given one in the
    // client's layout: refs/main naming a revision, and that revision's
    // snapshot holding the suite's own conversion of openai/whisper-base.en,
    // named by the revision it was converted from.
    static void seedModelCache(const FasterWhisperBatchTranscriber& transcriber) {
        const QString conversion =
            dantrel::test::RealSpeechCache::fasterWhisperModel(QStringLiteral("base.en"));
        QFile snapshotNote(conversion + QStringLiteral("/snapshot"));
        ASSERT_TRUE(snapshotNote.open(QIODevice::ReadOnly));
        // The note holds a path whose last part is the revision. Trimming removes a line end,
        // which would otherwise become part of the folder name and of refs/main.
        const QString revision =
            QFileInfo(QString::fromUtf8(snapshotNote.readAll()).trimmed()).fileName();
        // Stops on a note that is empty or ends in a slash, as either gives an empty name.
        ASSERT_EQ(revision.size(), 40) << revision.toStdString();
        const QDir repository(QString::fromStdString(
            (transcriber.modelCacheDirectory() / "models--Systran--faster-whisper-base.en")
                .string()));
        const QString snapshot = QStringLiteral("snapshots/") + revision;
        // mkpath() makes the parent folders too, so this works before the runtime has created its
        // model cache.
        ASSERT_TRUE(repository.mkpath(QStringLiteral("refs")));
        ASSERT_TRUE(repository.mkpath(snapshot));
        QFile reference(repository.filePath(QStringLiteral("refs/main")));
        ASSERT_TRUE(reference.open(QIODevice::WriteOnly));
        reference.write(revision.toUtf8()); // read back without trimming
        reference.close();
        // The model files are linked, not copied, which saves the time and space of a second copy.
        // Making a link fails if the name is taken, so a data folder can be seeded only once. The
        // note itself is left out, as it is no part of the model.
        for (const QString& file : QDir(conversion).entryList(QDir::Files)) {
            if (file != QStringLiteral("snapshot")) {
                ASSERT_TRUE(QFile::link(QDir(conversion).filePath(file),
                                        repository.filePath(snapshot + QLatin1Char('/') + file)));
            }
        }
    }

    // Runs the job to its end before returning. A job that fails comes out as an exception, which
    // the case with the unreachable index catches.
    static TranscriptionResult transcribe(FasterWhisperBatchTranscriber& transcriber,
                                          const QString& audio) {
        return dantrel::test::runTask(
            transcriber.transcribe(audio.toStdString(), QStringLiteral("en"),
                                   HighThroughputBatchTranscriptionRequest{
                                       .modelName = QStringLiteral("base.en"), .workload = {}},
                                   {}));
    }
    // Asking for the state repairs nothing: after damage it says needsInstall, and the install
    // commands come only with the next job.
    static FasterWhisperRuntimePreflight report(FasterWhisperBatchTranscriber& transcriber) {
        return dantrel::test::runTask(transcriber.runtimePreflight());
    }
    // Written by composeLongRecording() in its first round. One sentence is enough where a case
    // asks only whether a job goes through.
    static QString shortRecording() { return suitePath("sentence-0.wav"); }

    static inline std::unique_ptr<QTemporaryDir> suite_;
    // Empty means that the suite's set-up worked.
    static inline QString suiteError_;
    static inline QString reference_;
    // Googletest builds a new fixture object for each case, so this is a new, empty folder every
    // time.
    QTemporaryDir data_;
};

TEST_F(BatchRuntimeRealSetupTest,
       UvSetsUpOnceTranscribesALongRecordingAndReinstallsAMissingPackage) {
    const auto log = std::make_shared<CommandLog>();
    const auto transcriber = make(userEnvironment(true), log);
    EXPECT_EQ(report(*transcriber).state, State::needsInstall);
    // Has to come before the first job, which looks the model up by its hub name.
    seedModelCache(*transcriber);

    const auto start = std::chrono::steady_clock::now();
    const TranscriptionResult first = transcribe(*transcriber, longRecording());
    const double firstSeconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Taken before the next report, so it holds what the preflight above and the first job ran.
    const QStringList firstInstall = installCommands(*log);
    // Two commands are expected, one for the environment and one for the package. The check is
    // fatal because both are indexed next.
    ASSERT_EQ(firstInstall.size(), 2) << firstInstall.join('\n').toStdString();
    EXPECT_TRUE(firstInstall[0].contains(QStringLiteral("/uv venv ")));
    EXPECT_TRUE(firstInstall[1].contains(QStringLiteral("/uv pip install --python ")));
    const FasterWhisperRuntimePreflight ready = report(*transcriber);
    EXPECT_EQ(ready.state, State::ready);
    EXPECT_TRUE(ready.fasterWhisperImportable);

    QString error;
    const double dantrelRate = dantrel::test::wordErrorRate(reference_, first.text, error);
    // A negative rate means that the comparison itself failed, with the reason in error; it must
    // not pass for a very good result.
    ASSERT_GE(dantrelRate, 0) << error.toStdString();
    // Two threads are left free, but at least one is used: 8 gives 6, and 2 gives 1 instead of 0.
    const auto peer = dantrel::test::ReferenceRecognizers::fasterWhisper(
        dantrel::test::RealSpeechCache::fasterWhisperModel(QStringLiteral("base.en")),
        longRecording(), std::max(1, QThread::idealThreadCount() - 2), QStringLiteral("en"), error);
    ASSERT_TRUE(peer.has_value()) << error.toStdString();
    const double peerRate = dantrel::test::wordErrorRate(reference_, peer->text, error);
    ASSERT_GE(peerRate, 0) << error.toStdString();
    const auto cli = dantrel::test::ReferenceRecognizers::whisperCli(
        dantrel::test::RealSpeechCache::whisperModel(QStringLiteral("ggml-base.en")),
        longRecording(),
        {.threads = std::max(1, QThread::idealThreadCount() - 2),
         .language = QStringLiteral("en"),
         .initialPrompt = {},
         .beamSize = 1,
         .timestamps = false},
        error);
    ASSERT_TRUE(cli.has_value()) << error.toStdString();
    const double cliRate = dantrel::test::wordErrorRate(reference_, cli->text, error);
    ASSERT_GE(cliRate, 0) << error.toStdString();
    std::cout << "uv set-up " << secondsOf(*log, &RecordedCommand::installs) << " s, helper script "
              << secondsOf(*log, &RecordedCommand::runsScript) << " s, whole first job "
              << firstSeconds << " s for " << first.duration << " s of audio; WER " << dantrelRate
              << " (whisper-cli " << cliRate << ", faster-whisper greedy " << peerRate << ")\n";
    EXPECT_GT(first.duration, 60);
    EXPECT_LT(first.duration, 150);
    // A coarse limit first, which needs no reference, then one relative to the worse of the two
    // references: with rates of 0.06 and 0.04 the runtime may reach 0.07.
    EXPECT_LT(dantrelRate, 0.5) << first.text.toStdString();
    // The runtime decodes int8 with beam search, the references greedily.
    EXPECT_LE(dantrelRate, std::max(cliRate, peerRate) + 0.01) << first.text.toStdString();
    ASSERT_TRUE(first.segments.has_value());
    EXPECT_GE(first.segments->size(), 10);

    // Cleared so that the next check sees only the commands of the second job, not the two
    // installs of the first.
    log->clear();
    const TranscriptionResult second = transcribe(*transcriber, shortRecording());
    EXPECT_TRUE(installCommands(*log).isEmpty()) << installCommands(*log).join('\n').toStdString();
    EXPECT_FALSE(second.text.isEmpty());

    // An environment that lost the package (files and record) is
    // installed into again.
    for (const auto& version : fs::directory_iterator(transcriber->venvDirectory() / "lib")) {
        for (const auto& entry : fs::directory_iterator(version.path() / "site-packages")) {
            // The prefix matches both the package folder and its dist-info record. The packages it
            // depends on stay in place.
            if (entry.path().filename().string().starts_with("faster_whisper")) {
                fs::remove_all(entry.path());
            }
        }
    }
    EXPECT_EQ(report(*transcriber).state, State::needsInstall);
    log->clear();
    transcribe(*transcriber, shortRecording());
    const QStringList repair = installCommands(*log);
    // One command only: the interpreter still works, so the environment is kept and just the
    // package is installed.
    ASSERT_EQ(repair.size(), 1) << repair.join('\n').toStdString();
    EXPECT_TRUE(repair[0].contains(QStringLiteral("/uv pip install --python ")));
    EXPECT_EQ(report(*transcriber).state, State::ready);
}

// Ways a runtime is left broken on disk, found on the next use.
struct Damage {
    const char* name;
    // Gets the environment's folder and must leave it so that the next preflight says needsInstall
    // and the next job makes it anew.
    void (*apply)(const fs::path& venv);
};

const Damage damages[] = {
    {"a dangling interpreter link",
     [](const fs::path& venv) {
         // The old link has to go first, as create_symlink() fails on a name in use. The new
         // target does not exist, so the link is there but following it leads nowhere.
         fs::remove(venv / "bin" / "python3");
         fs::create_symlink(venv / "bin" / "python3.gone", venv / "bin" / "python3");
     }},
    {"a leftover partial folder",
     [](const fs::path& venv) {
         // The environment's folder still exists afterwards, so its mere presence must not count
         // as a runtime.
         fs::remove_all(venv);
         fs::create_directories(venv / "lib");
     }},
};

TEST_F(BatchRuntimeRealSetupTest, PipSetsUpWithoutUvAndABrokenEnvironmentIsMadeAgain) {
    const auto log = std::make_shared<CommandLog>();
    const auto transcriber = make(userEnvironment(false), log);
    seedModelCache(*transcriber);
    const TranscriptionResult first = transcribe(*transcriber, shortRecording());
    const QStringList install = installCommands(*log);
    ASSERT_EQ(install.size(), 2) << install.join('\n').toStdString();
    EXPECT_TRUE(install[0].startsWith(QStringLiteral("/usr/bin/python3 -m venv ")));
    // The version is written out here, so a change of the default package requirement needs a
    // change of this line.
    EXPECT_TRUE(
        install[1].contains(QStringLiteral("python3 -m pip install faster-whisper==1.2.1")));
    std::cout << "pip set-up " << secondsOf(*log, &RecordedCommand::installs) << " s\n";
    EXPECT_FALSE(first.text.isEmpty());

    // The damages build on each other: each is done to the runtime that the job before it left
    // ready.
    for (const Damage& damage : damages) {
        SCOPED_TRACE(damage.name);
        damage.apply(transcriber->venvDirectory());
        EXPECT_EQ(report(*transcriber).state, State::needsInstall);
        // The next job makes the environment again by itself and goes on.
        log->clear();
        const TranscriptionResult again = transcribe(*transcriber, shortRecording());
        EXPECT_FALSE(again.text.isEmpty());
        const QStringList remade = installCommands(*log);
        // Unlike a lost package, a broken environment costs both steps again.
        ASSERT_EQ(remade.size(), 2) << remade.join('\n').toStdString();
        EXPECT_TRUE(remade[0].startsWith(QStringLiteral("/usr/bin/python3 -m venv ")));
        EXPECT_EQ(report(*transcriber).state, State::ready);
    }
    // A rebuild still starts from nothing and ends ready.
    const FasterWhisperRuntimePreflight rebuilt =
        dantrel::test::runTask(transcriber->repairManagedRuntime());
    EXPECT_EQ(rebuilt.state, State::ready) << rebuilt.lastError.value_or(QString()).toStdString();
    EXPECT_FALSE(rebuilt.lastError.has_value());
}

TEST_F(BatchRuntimeRealSetupTest, AnUnreachableIndexFailsClearlyAndLeavesNoReadyRuntime) {
    // Listening without a port number lets the system pick a free one. Once closed, nothing
    // answers there, so a connection is refused at once instead of waiting for a timeout.
    QTcpServer probe;
    ASSERT_TRUE(probe.listen(QHostAddress::LocalHost));
    // The port is read while the server still listens; after close() it would be 0.
    const QString closedIndex =
        QStringLiteral("http://127.0.0.1:%1/simple").arg(probe.serverPort());
    probe.close();

    Environment environment = userEnvironment(true);
    // A home of its own: nothing may come from the installers' caches.
    const QString home = QDir(data_.path()).filePath(QStringLiteral("home"));
    QDir().mkpath(home);
    environment.insert(QStringLiteral("HOME"), home);
    environment.insert(QStringLiteral("PIP_CACHE_DIR"), home + QStringLiteral("/pip"));
    environment.insert(QStringLiteral("UV_CACHE_DIR"), home + QStringLiteral("/uv"));
    // pip and uv read different variables, and uv knows two names for its index. All are set, so
    // whichever installer runs meets the closed port.
    environment.insert(QStringLiteral("PIP_INDEX_URL"), closedIndex);
    environment.insert(QStringLiteral("PIP_RETRIES"), QStringLiteral("0"));
    environment.insert(QStringLiteral("UV_INDEX_URL"), closedIndex);
    environment.insert(QStringLiteral("UV_DEFAULT_INDEX"), closedIndex);
    // Keeps uv online, so that it fails on the refused connection and not because it was told to
    // stay off the network.
    environment.insert(QStringLiteral("UV_OFFLINE"), QStringLiteral("0"));
    const auto log = std::make_shared<CommandLog>();
    const auto transcriber = make(environment, log);

    QString message;
    try {
        transcribe(*transcriber, shortRecording());
        // Not fatal, so the checks below still run and show what state the runtime is in.
        ADD_FAILURE() << "installed without an index";
    } catch (...) {
        message = failureText();
    }
    std::cout << "without an index: " << message.toStdString() << '\n';
    // The message has to name the package, so that a user can tell what could not be fetched.
    EXPECT_TRUE(message.contains(QStringLiteral("faster-whisper"))) << message.toStdString();
    const FasterWhisperRuntimePreflight after = report(*transcriber);
    // Whatever the failed install left on disk must not be taken for a usable runtime by a later
    // job.
    EXPECT_EQ(after.state, State::needsInstall);
    EXPECT_FALSE(after.fasterWhisperImportable);
}

} // namespace batchRuntimeRealSetupTest
} // namespace
} // namespace velmora
