/*
 * Runs transcriptions through a Python script inside a virtual environment that it builds and
 * maintains itself. transcribe() checks the disk, makes sure the environment can import
 * faster_whisper, runs the script as a child process and decodes its standard output. A file lock
 * ties the parts together: scripts hold it shared, while provisioning, repair and cache clearing
 * take it exclusively, so none of them changes files under a running script.
 * ensurePythonExecutable() takes no lock itself and relies on its caller holding the exclusive
 * one. The report methods turn failures into a field of the report instead of throwing.
 */
#include "FasterWhisperBatchTranscriber.h"

#include "VelmoraCore/Engines/Batch/FasterWhisperCommandRunner.h"
#include "VelmoraCore/Engines/TranscriptionError.h"
#include "VelmoraCore/Support/CancellationError.h"
#include "VelmoraCore/Support/DataManagementSupport.h"
#include "VelmoraCore/Support/JsonReadError.h"
#include "VelmoraCore/Support/PlatformError.h"
#include "VelmoraCore/Support/Process/FileLock.h"

#include <QLoggingCategory>
#include <QProcessEnvironment>
#include <QThread>

#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <exception>
#include <system_error>
#include <utility>

namespace velmora {
namespace {

namespace fs = std::filesystem;

Q_LOGGING_CATEGORY(batchLog, "com.dantrel.FasterWhisperBatch")

constexpr qint64 bytesPerGigabyte = qint64{1} << 30;

QString pathText(const fs::path& path) {
    return QString::fromStdString(path.string());
}

// A regular file (after following links) that this user may execute.
bool isExecutableFile(const fs::path& path) {
    struct stat status {};
    // Directories usually carry the execute bit too, so access() alone would accept a folder that
    // has the name of a command.
    return ::stat(path.c_str(), &status) == 0 && S_ISREG(status.st_mode) &&
           ::access(path.c_str(), X_OK) == 0;
}

bool isDirectory(const fs::path& path) {
    std::error_code error;
    // The overload with an error code gives false for a missing or unreadable path instead of
    // throwing.
    return fs::is_directory(path, error);
}

// What the user is shown for a failure.
QString describe(const std::exception& error) {
    if (const auto* transcription = dynamic_cast<const TranscriptionError*>(&error)) {
        return transcription->message();
    }
    if (const auto* platform = dynamic_cast<const PlatformError*>(&error)) {
        return platform->description();
    }
    if (const auto* json = dynamic_cast<const JsonReadError*>(&error)) {
        return json->description();
    }
    return QString::fromUtf8(error.what());
}

// Call it only from inside a catch handler: the bare throw rethrows the exception being handled,
// and with none in flight it would end the program.
QString describeCurrentException() {
    try {
        throw;
    } catch (const std::exception& error) {
        return describe(error);
    } catch (...) {
        return QStringLiteral("Unknown error");
    }
}

} // namespace

// An empty commandRunner or availableDiskBytes is replaced by the real implementation, so callers
// pass one only to substitute it. The parameter availableDiskBytes hides the static method of that
// name, which is why the default is written with its class name.
FasterWhisperBatchTranscriber::FasterWhisperBatchTranscriber(
    std::shared_ptr<FileOperations> fileManager, const VelmoraDataLocations& dataLocations,
    Environment environment, int logicalCPUCount, qint64 minimumFreeDiskBytes,
    DiskSpaceProvider availableDiskBytes, CommandRunner commandRunner, QString packageRequirement,
    std::optional<CoreResourceBundle> resourceBundle)
    : fileManager_(std::move(fileManager))
    , runtimeRootDirectory_(dataLocations.velmoraDirectory /
                            runtimeFolderName.toString().toStdString())
    , environment_(std::move(environment))
    , logicalCPUCount_(logicalCPUCount)
    , commandRunner_(commandRunner ? std::move(commandRunner) : CommandRunner(&runCommand))
    , packageRequirement_(std::move(packageRequirement))
    , minimumFreeDiskBytes_(minimumFreeDiskBytes)
    , diskSpaceProvider_(
          availableDiskBytes
              ? std::move(availableDiskBytes)
              : DiskSpaceProvider(&FasterWhisperBatchTranscriber::availableDiskBytes))
    , resourceBundle_(std::move(resourceBundle)) {}

std::unique_ptr<FasterWhisperBatchTranscriber>
FasterWhisperBatchTranscriber::makeForThisProcess(std::shared_ptr<FileOperations> fileOperations) {
    const QProcessEnvironment processEnvironment = QProcessEnvironment::systemEnvironment();
    Environment environment;
    // A copy taken once: later changes to the process's own environment reach neither the PATH
    // lookup nor the child processes.
    for (const QString& name : processEnvironment.keys()) {
        environment.insert(name, processEnvironment.value(name));
    }
    // Must come before the call below, which moves fileOperations away.
    const VelmoraDataLocations locations = VelmoraDataLocations::resolve(fileOperations);
    return std::make_unique<FasterWhisperBatchTranscriber>(
        std::move(fileOperations), locations, std::move(environment), QThread::idealThreadCount(),
        defaultMinimumFreeDiskBytes);
}

fs::path FasterWhisperBatchTranscriber::venvDirectory() const {
    return runtimeRootDirectory_ / "venv";
}

// That this file is executable is the cheap sign of an existing environment; whether the package
// loads is only told by runImportCheck().
fs::path FasterWhisperBatchTranscriber::managedPythonExecutable() const {
    return venvDirectory() / "bin" / "python3";
}

// Lies inside the runtime root, so repairManagedRuntime() removes the cached models along with the
// environment.
fs::path FasterWhisperBatchTranscriber::modelCacheDirectory() const {
    return runtimeRootDirectory_ / "models";
}

// Kept beside the runtime root, not in it: a repair deletes the root while holding the lock, and a
// lock file deleted with it would let the next job lock a new file and run at the same time.
fs::path FasterWhisperBatchTranscriber::lockFile() const {
    return runtimeRootDirectory_.parent_path() / lockFileName.toString().toStdString();
}

// MARK: Transcription

QCoro::Task<TranscriptionResult>
FasterWhisperBatchTranscriber::transcribe(fs::path audioFile, std::optional<QString> language,
                                          HighThroughputBatchTranscriptionRequest request,
                                          std::stop_token stopToken) {
    // Checked before the lock file is made: nothing is created on a full disk.
    validateRuntimeDiskCapacity();
    // The folder must exist before a lock file can be opened in it.
    fileManager_->createDirectory(lockFile().parent_path());

    const fs::path lockPath = lockFile();
    const fs::path python = managedPythonExecutable();
    std::optional<FileLock> scriptLock;
    {
        // A ready runtime needs nothing more than a shared lock, so scripts
        // of several jobs run side by side.
        FileLock shared = co_await FileLock::acquire(lockPath, FileLock::Mode::shared);
        // Waiting for the lock can last as long as another job's whole installation, so a stop may
        // have been requested meanwhile.
        CancellationError::throwIfStopRequested(stopToken);
        QCoro::Task<bool> checking = isManagedRuntimeReady(stopToken);
        if (co_await std::move(checking)) {
            // Moving the lock out keeps it for the script. If the runtime is not ready, the lock
            // ends with this block instead, as the exclusive request below would otherwise wait
            // for this job's own shared lock.
            scriptLock.emplace(std::move(shared));
        }
    }
    // Otherwise it is provisioned alone. A rebuild may slip in between that
    // and the shared lock (flock cannot turn one into the other at once);
    // provisioning then runs again.
    while (!scriptLock) {
        {
            // Lives only in this inner block, so it is gone before the shared lock is requested;
            // holding both would block the job on itself.
            const FileLock provisioningLock =
                co_await FileLock::acquire(lockPath, FileLock::Mode::exclusive);
            CancellationError::throwIfStopRequested(stopToken);
            QCoro::Task<fs::path> provisioning = ensurePythonExecutable(stopToken);
            co_await std::move(provisioning);
        }
        FileLock shared = co_await FileLock::acquire(lockPath, FileLock::Mode::shared);
        CancellationError::throwIfStopRequested(stopToken);
        // Looking for the interpreter is enough here, because ensurePythonExecutable() has just
        // returned after a passed import check. What this catches is an environment removed in the
        // gap between the two locks.
        if (isExecutableFile(python)) {
            scriptLock.emplace(std::move(shared));
        }
    }

    const fs::path script = helperScriptURL();
    // Made for each job, since a repair removes the folder with the root and provisioning does not
    // bring it back.
    fileManager_->createDirectory(modelCacheDirectory());

    // The thread count leaves out two logical processors but never drops below one: 12 gives 10,
    // while 2 gives 0 and is raised to 1.
    QStringList arguments = {
        pathText(script),
        QStringLiteral("--audio"),
        pathText(audioFile),
        QStringLiteral("--model"),
        request.modelName,
        QStringLiteral("--cache-dir"),
        pathText(modelCacheDirectory()),
        QStringLiteral("--compute-type"),
        QStringLiteral("int8"),
        QStringLiteral("--cpu-threads"),
        QString::number(std::max(1, logicalCPUCount_ - 2)),
    };
    // An absent or empty language leaves the option out altogether instead of passing an empty
    // value.
    if (language && !language->isEmpty()) {
        arguments << QStringLiteral("--language") << *language;
    }
    // scriptLock is a local of this coroutine, so the shared lock is held while the script runs
    // and until the result is built.
    QCoro::Task<CommandOutput> running = runChild(python, std::move(arguments), stopToken);
    const CommandOutput output = co_await std::move(running);
    // The script's own error text is preferred; if it printed only white space or nothing, the
    // status is named instead, as in "faster-whisper exited with status 3".
    if (output.terminationStatus != 0) {
        const QString reason = output.standardError.trimmed();
        throw TranscriptionError::transcriptionFailed(
            reason.isEmpty() ? QStringLiteral("faster-whisper exited with status ") +
                                   QString::number(output.terminationStatus)
                             : reason);
    }

    // All of standard output goes to the decoder, so the script has to keep progress and
    // diagnostics out of it.
    const ResponsePayload payload = ResponsePayload::decode(output.standardOutput.toUtf8());
    QList<TranscriptionSegment> segments;
    segments.reserve(payload.segments.size());
    for (const ResponsePayload::SegmentPayload& segment : payload.segments) {
        segments.append({segment.start, segment.end, segment.text});
    }
    // The language the script reports wins over the requested one, which fills in only when none
    // is reported; the requested one is also passed on separately. The quality report is a
    // constant, not derived from the text.
    co_return TranscriptionResult(payload.text, payload.language ? payload.language : language,
                                  payload.duration, language, std::move(segments),
                                  TranscriptionQualityReport::good());
}

fs::path FasterWhisperBatchTranscriber::helperScriptURL() const {
    // A missing bundle and a bundle without the script end in the same error.
    const std::optional<QString> script =
        resourceBundle_ ? resourceBundle_->pathForResource(QStringLiteral("faster_whisper_batch"),
                                                           QStringLiteral("py"))
                        : std::nullopt;
    if (!script) {
        throw TranscriptionError::transcriptionFailed(missingScriptMessage);
    }
    return fs::path(script->toStdString());
}

// MARK: Provisioning

QCoro::Task<fs::path>
FasterWhisperBatchTranscriber::ensurePythonExecutable(std::stop_token stopToken) {
    // Tries three ways in turn: the environment already there, then uv, then the system Python
    // with pip. The disk is checked again because space may have run out while the caller waited
    // for the lock.
    validateRuntimeDiskCapacity();
    fileManager_->createDirectory(runtimeRootDirectory_);
    const fs::path python = managedPythonExecutable();

    // Another job may have finished the installation while this one waited for the exclusive lock;
    // its environment is then used as it is.
    if (isExecutableFile(python)) {
        QCoro::Task<CommandOutput> checking = runImportCheck(stopToken);
        if ((co_await std::move(checking)).terminationStatus == 0) {
            co_return python;
        }
    }

    if (const std::optional<fs::path> uv = resolveCommand(QStringLiteral("uv"))) {
        bool failed = false;
        try {
            // An environment folder that already exists is kept, so uv may be installing into one
            // made earlier.
            QCoro::Task<> creating = createVirtualEnvironmentIfNeeded(*uv, false, stopToken);
            co_await std::move(creating);
            QCoro::Task<> installing = installPackageWithUV(*uv, python, stopToken);
            co_await std::move(installing);
            QCoro::Task<CommandOutput> checking = runImportCheck(stopToken);
            // If the import fails without an exception, failed stays false and the environment is
            // not removed here. It passes on to the pip stage, where acceptsPipInstall() decides
            // whether it can be kept.
            if ((co_await std::move(checking)).terminationStatus == 0) {
                qCInfo(batchLog) << "Using managed faster-whisper runtime via uv";
                co_return python;
            }
        } catch (...) {
            failed = true;
        }
        // What uv left may be half installed, so it is removed and the pip stage starts from an
        // empty place.
        if (failed) {
            removeManagedVirtualEnvironmentIfPresent();
            qCCritical(batchLog) << "uv faster-whisper setup failed; falling back to system Python";
        }
    }

    const std::optional<fs::path> systemPython = resolveSystemPython();
    if (!systemPython) {
        throw TranscriptionError::transcriptionFailed(couldNotPrepareMessage);
    }
    // pip can only install into an environment that still has its
    // interpreter and pip itself: one left half-made by an interrupted
    // set-up, or made by uv (which adds no pip), is made again instead of
    // failing every long job until the user rebuilds it.
    if (fileManager_->exists(venvDirectory()) && !acceptsPipInstall()) {
        removeManagedVirtualEnvironmentIfPresent();
    }
    QCoro::Task<> creating = createVirtualEnvironmentIfNeeded(*systemPython, true, stopToken);
    co_await std::move(creating);
    QCoro::Task<> installing = installPackageWithPip(python, stopToken);
    co_await std::move(installing);
    QCoro::Task<CommandOutput> checking = runImportCheck(stopToken);
    // An install that reports success does not prove that the package loads, so the import has the
    // last word. No further fallback follows.
    if ((co_await std::move(checking)).terminationStatus != 0) {
        throw TranscriptionError::transcriptionFailed(couldNotPrepareMessage);
    }
    qCInfo(batchLog) << "Using managed faster-whisper runtime via pip";
    co_return python;
}

// Called under the shared lock, so it installs and removes nothing; at most it creates the root
// folder. The file test comes first and spares a child process when there is no environment.
QCoro::Task<bool> FasterWhisperBatchTranscriber::isManagedRuntimeReady(std::stop_token stopToken) {
    fileManager_->createDirectory(runtimeRootDirectory_);
    if (!isExecutableFile(managedPythonExecutable())) {
        co_return false;
    }
    QCoro::Task<CommandOutput> checking = runImportCheck(stopToken);
    co_return (co_await std::move(checking)).terminationStatus == 0;
}

// The one way to start a child process, so uv, pip and the script all see the same environment_
// that resolveCommand() searches. The arguments are taken by value because the coroutine keeps its
// own copies in its frame; references could dangle once it is suspended.
QCoro::Task<FasterWhisperBatchTranscriber::CommandOutput>
FasterWhisperBatchTranscriber::runChild(fs::path executable, QStringList arguments,
                                        std::stop_token stopToken) {
    QCoro::Task<CommandOutput> running =
        commandRunner_(std::move(executable), std::move(arguments), environment_, stopToken);
    co_return co_await std::move(running);
}

// A failed import is reported through the exit status, not thrown, since for some callers it only
// means that the next way should be tried.
QCoro::Task<FasterWhisperBatchTranscriber::CommandOutput>
FasterWhisperBatchTranscriber::runImportCheck(std::stop_token stopToken) {
    QCoro::Task<CommandOutput> running =
        runChild(managedPythonExecutable(),
                 {QStringLiteral("-c"), QStringLiteral("import faster_whisper")}, stopToken);
    co_return co_await std::move(running);
}

QCoro::Task<> FasterWhisperBatchTranscriber::createVirtualEnvironmentIfNeeded(
    fs::path executable, bool viaSystemPython, std::stop_token stopToken) {
    // Only the folder's existence counts, not its condition, so an unusable environment must be
    // removed before this call or it is kept.
    if (fileManager_->exists(venvDirectory())) {
        co_return;
    }
    // Gives "python3 -m venv <folder>" for the system Python and "uv venv <folder>" for uv.
    QStringList arguments = viaSystemPython
                                ? QStringList{QStringLiteral("-m"), QStringLiteral("venv")}
                                : QStringList{QStringLiteral("venv")};
    arguments << pathText(venvDirectory());
    QCoro::Task<CommandOutput> running = runChild(executable, std::move(arguments), stopToken);
    const CommandOutput output = co_await std::move(running);
    if (output.terminationStatus == 0) {
        co_return;
    }
    const QString reason = output.standardError.trimmed();
    if (!reason.isEmpty()) {
        throw TranscriptionError::transcriptionFailed(reason);
    }
    throw TranscriptionError::transcriptionFailed(
        viaSystemPython ? QStringLiteral("Failed to create the faster-whisper Python environment.")
                        : QStringLiteral("Failed to create the faster-whisper uv environment."));
}

bool FasterWhisperBatchTranscriber::acceptsPipInstall() const {
    if (!isExecutableFile(managedPythonExecutable())) {
        return false;
    }
    // The folder under lib carries the Python version, as in lib/python3.12/site-packages/pip, so
    // it is searched for by prefix. If lib is missing, the error code makes the iterator start at
    // its end and the answer is false.
    std::error_code error;
    for (const fs::directory_entry& entry :
         fs::directory_iterator(venvDirectory() / "lib", error)) {
        if (entry.path().filename().string().starts_with("python") &&
            fs::exists(entry.path() / "site-packages" / "pip" / "__init__.py", error)) {
            return true;
        }
    }
    return false;
}

void FasterWhisperBatchTranscriber::removeManagedVirtualEnvironmentIfPresent() {
    if (fileManager_->exists(venvDirectory())) {
        fileManager_->removeItem(venvDirectory());
    }
}

// Naming the interpreter with --python puts the package into the managed environment, which needs
// no pip of its own for this.
QCoro::Task<> FasterWhisperBatchTranscriber::installPackageWithUV(fs::path uv, fs::path python,
                                                                  std::stop_token stopToken) {
    QStringList arguments = {QStringLiteral("pip"), QStringLiteral("install"),
                             QStringLiteral("--python"), pathText(python), packageRequirement_};
    QCoro::Task<CommandOutput> running = runChild(uv, std::move(arguments), stopToken);
    const CommandOutput output = co_await std::move(running);
    if (output.terminationStatus != 0) {
        throw TranscriptionError::transcriptionFailed(output.standardError.trimmed());
    }
}

// Running pip as a module of the managed interpreter, not as a command from PATH, ties the
// installation to that interpreter's environment.
QCoro::Task<> FasterWhisperBatchTranscriber::installPackageWithPip(fs::path python,
                                                                   std::stop_token stopToken) {
    QStringList arguments = {QStringLiteral("-m"), QStringLiteral("pip"), QStringLiteral("install"),
                             packageRequirement_};
    QCoro::Task<CommandOutput> running = runChild(python, std::move(arguments), stopToken);
    const CommandOutput output = co_await std::move(running);
    if (output.terminationStatus != 0) {
        throw TranscriptionError::transcriptionFailed(output.standardError.trimmed());
    }
}

// Searches the PATH of environment_, which need not be the PATH of this process. The first
// executable match wins and empty entries are skipped, so "/opt/bin::/usr/bin" means two folders.
// Without a PATH nothing is found.
std::optional<fs::path> FasterWhisperBatchTranscriber::resolveCommand(const QString& name) const {
    const auto searchPath = environment_.constFind(QStringLiteral("PATH"));
    if (searchPath == environment_.cend()) {
        return std::nullopt;
    }
    for (const QString& folder : searchPath->split(QLatin1Char(':'), Qt::SkipEmptyParts)) {
        const fs::path candidate = fs::path(folder.toStdString()) / name.toStdString();
        if (isExecutableFile(candidate)) {
            return candidate;
        }
    }
    return std::nullopt;
}

// The name python comes second because on some systems it is missing or starts Python 2.
std::optional<fs::path> FasterWhisperBatchTranscriber::resolveSystemPython() const {
    if (std::optional<fs::path> python3 = resolveCommand(QStringLiteral("python3"))) {
        return python3;
    }
    return resolveCommand(QStringLiteral("python"));
}

// MARK: Free disk space

QString FasterWhisperBatchTranscriber::formattedMinimumFreeDiskSpace() const {
    // Whole multiples of 2^30 bytes get a short form: 10737418240 gives "10 GB". Other limits go
    // through the general formatter.
    if (minimumFreeDiskBytes_ % bytesPerGigabyte == 0) {
        return QString::number(minimumFreeDiskBytes_ / bytesPerGigabyte) + QStringLiteral(" GB");
    }
    return DataManagementSupport::formattedByteCount(minimumFreeDiskBytes_);
}

std::optional<QString> FasterWhisperBatchTranscriber::runtimeDiskCapacityErrorMessage(
    std::optional<qint64> freeDiskBytes) const {
    // A limit below 1 switches the check off, and free space that could not be determined does not
    // block the job. Having exactly the minimum is enough.
    if (minimumFreeDiskBytes_ < 1 || !freeDiskBytes || *freeDiskBytes >= minimumFreeDiskBytes_) {
        return std::nullopt;
    }
    return QStringLiteral("Faster Whisper needs at least ") + formattedMinimumFreeDiskSpace() +
           QStringLiteral(" free to prepare its local runtime and model cache.");
}

std::optional<QString> FasterWhisperBatchTranscriber::runtimeDiskCapacityErrorMessage() const {
    return runtimeDiskCapacityErrorMessage(diskSpaceProvider_(runtimeRootDirectory_));
}

void FasterWhisperBatchTranscriber::validateRuntimeDiskCapacity() const {
    if (const std::optional<QString> message = runtimeDiskCapacityErrorMessage()) {
        throw TranscriptionError::transcriptionFailed(*message);
    }
}

std::optional<qint64> FasterWhisperBatchTranscriber::availableDiskBytes(const fs::path& location) {
    fs::path existing = location;
    std::error_code error;
    // statvfs() needs a path that exists, and before the first installation the root does not. The
    // loop climbs to the nearest existing parent, which is on the volume where the folders would
    // be created, and stops at the file system's root or when a relative path is used up.
    while (!fs::exists(existing, error) && existing != existing.root_path() &&
           existing.has_relative_path()) {
        existing = existing.parent_path();
    }
    struct statvfs volume {};
    if (::statvfs(existing.c_str(), &volume) != 0) {
        return std::nullopt;
    }
    // f_bavail counts the blocks open to ordinary users, without those reserved for root, in units
    // of f_frsize: 1000000 blocks of 4096 bytes give 4096000000.
    return static_cast<qint64>(volume.f_bavail) * static_cast<qint64>(volume.f_frsize);
}

// Adds up file sizes recursively. Hidden and unreadable entries are left out with everything below
// them, and a folder that cannot be listed counts as 0, so the sum can be lower than the space
// really used.
qint64 FasterWhisperBatchTranscriber::directorySize(const fs::path& folder) const {
    const std::optional<QList<FileOperations::DirectoryEntry>> entries =
        fileManager_->contentsOfDirectory(folder);
    if (!entries) {
        return 0;
    }
    qint64 total = 0;
    for (const FileOperations::DirectoryEntry& entry : *entries) {
        if (entry.isHidden || !entry.attributesReadable) {
            continue;
        }
        if (entry.isRegularFile) {
            total += entry.fileSize.value_or(0);
        } else if (entry.isDirectory) {
            total += directorySize(entry.path);
        }
    }
    return total;
}

// MARK: Report and maintenance

QCoro::Task<FasterWhisperRuntimePreflight> FasterWhisperBatchTranscriber::runtimePreflight() {
    // No earlier failure to report, so lastError is set only by what the check itself finds.
    QCoro::Task<FasterWhisperRuntimePreflight> reporting = makeRuntimePreflight(std::nullopt);
    co_return co_await std::move(reporting);
}

// Takes no lock, so a report made while another job is installing shows the state of that moment.
// lastError is the failure of the step that came before; a disk shortage or an exception from the
// import check replaces it.
QCoro::Task<FasterWhisperRuntimePreflight>
FasterWhisperBatchTranscriber::makeRuntimePreflight(std::optional<QString> lastError) {
    FasterWhisperRuntimePreflight report;
    report.runtimeDirectory = runtimeRootDirectory_;
    report.venvDirectory = venvDirectory();
    report.modelCacheDirectory = modelCacheDirectory();
    report.uvExecutable = resolveCommand(QStringLiteral("uv"));
    report.systemPythonExecutable = resolveSystemPython();
    report.managedPythonExecutable = managedPythonExecutable();
    report.venvExists = isDirectory(report.venvDirectory);
    report.managedPythonExists = isExecutableFile(report.managedPythonExecutable);
    report.freeDiskBytes = diskSpaceProvider_(runtimeRootDirectory_);
    report.lastError = lastError;
    const bool canInstall = report.uvExecutable || report.systemPythonExecutable;
    // The state for a runtime that does not work: installable if uv or a system Python was found,
    // otherwise unavailable.
    const FasterWhisperRuntimePreflight::State notReady =
        canInstall ? FasterWhisperRuntimePreflight::State::needsInstall
                   : FasterWhisperRuntimePreflight::State::unavailable;

    // Too little disk space outranks everything else: even a working environment is reported as
    // unavailable, and the import is not tried.
    if (const std::optional<QString> diskMessage =
            runtimeDiskCapacityErrorMessage(report.freeDiskBytes)) {
        report.state = FasterWhisperRuntimePreflight::State::unavailable;
        report.lastError = diskMessage;
    } else if (!report.managedPythonExists) {
        report.state = notReady;
    } else {
        // Set before the attempt, so that a failed import and an exception both leave this state
        // in place. The empty stop token means this check cannot be cancelled.
        report.state = notReady;
        try {
            QCoro::Task<CommandOutput> checking = runImportCheck({});
            if ((co_await std::move(checking)).terminationStatus == 0) {
                report.state = FasterWhisperRuntimePreflight::State::ready;
                report.fasterWhisperImportable = true;
            }
        } catch (...) {
            report.lastError = describeCurrentException();
        }
    }
    report.modelCacheBytes = directorySize(report.modelCacheDirectory);
    co_return report;
}

QCoro::Task<FasterWhisperRuntimePreflight> FasterWhisperBatchTranscriber::repairManagedRuntime() {
    // Checked before anything is deleted, so a full disk does not cost the user the existing
    // environment.
    if (std::optional<QString> diskMessage = runtimeDiskCapacityErrorMessage()) {
        QCoro::Task<FasterWhisperRuntimePreflight> reporting = makeRuntimePreflight(diskMessage);
        co_return co_await std::move(reporting);
    }
    // Keeps the failure's text past the handler, because co_await is not allowed inside a catch
    // block and the report has to be awaited.
    std::optional<QString> failure;
    try {
        fileManager_->createDirectory(lockFile().parent_path());
        const fs::path lockPath = lockFile();
        // Waits until running scripts have released their shared locks. The lock ends with the try
        // block, before the report is made.
        const FileLock lock = co_await FileLock::acquire(lockPath, FileLock::Mode::exclusive);
        // A link in place of the root is removed itself, never followed.
        if (fileManager_->exists(runtimeRootDirectory_)) {
            fileManager_->removeItem(runtimeRootDirectory_);
        }
        // With the root gone there is nothing to reuse, so this recreates the root and installs
        // from the beginning.
        QCoro::Task<fs::path> provisioning = ensurePythonExecutable({});
        co_await std::move(provisioning);
    } catch (...) {
        failure = describeCurrentException();
    }
    QCoro::Task<FasterWhisperRuntimePreflight> reporting = makeRuntimePreflight(failure);
    co_return co_await std::move(reporting);
}

// Unlike a repair, it starts without a disk check, as clearing needs no free space to prepare for.
// The environment itself stays untouched.
QCoro::Task<FasterWhisperRuntimePreflight> FasterWhisperBatchTranscriber::clearModelCache() {
    std::optional<QString> failure;
    try {
        fileManager_->createDirectory(lockFile().parent_path());
        const fs::path lockPath = lockFile();
        // Exclusive because running scripts use the model files in this folder.
        const FileLock lock = co_await FileLock::acquire(lockPath, FileLock::Mode::exclusive);
        if (fileManager_->exists(modelCacheDirectory())) {
            fileManager_->removeItem(modelCacheDirectory());
        }
        // Leaves an empty folder behind, so the report that follows finds a cache of 0 bytes.
        fileManager_->createDirectory(modelCacheDirectory());
    } catch (...) {
        failure = describeCurrentException();
    }
    QCoro::Task<FasterWhisperRuntimePreflight> reporting = makeRuntimePreflight(failure);
    co_return co_await std::move(reporting);
}

// The default CommandRunner. It is no coroutine itself: it moves its arguments on and returns the
// runner's task for the caller to await.
QCoro::Task<FasterWhisperBatchTranscriber::CommandOutput>
FasterWhisperBatchTranscriber::runCommand(fs::path executable, QStringList arguments,
                                          Environment environment, std::stop_token stopToken) {
    return FasterWhisperCommandRunner::run(std::move(executable), std::move(arguments),
                                           std::move(environment), std::move(stopToken));
}

} // namespace velmora
