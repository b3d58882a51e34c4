#pragma once

#include "VelmoraCore/AppProfile/CoreResourceBundle.h"
#include "VelmoraCore/AppProfile/VelmoraDataLocations.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperCommandOutput.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperResponsePayload.h"
#include "VelmoraCore/Engines/Batch/FasterWhisperRuntimePreflight.h"
#include "VelmoraCore/Engines/Batch/HighThroughputBatchTranscribing.h"
#include "VelmoraCore/Support/FileOperations.h"

#include <QLatin1StringView>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

// Owns the managed batch runtime: a Python virtual environment in
// <data folder>/MeetingBatchRuntime holding the faster-whisper package, set
// up on the first long job (with uv when it is on PATH, else with the
// system's python3 or python and pip), and the helper script that it runs
// on one audio file at a time. Models are cached in the runtime's "models"
// folder.
//
// Main thread. Child processes are awaited off it, so further calls may
// start while one waits. Every instance on the same folder (in this process
// or another) shares one flock on "MeetingBatchRuntime.lock" beside the
// runtime folder: provisioning, rebuilding and clearing the cache hold it
// exclusively, a transcription on a ready runtime holds it shared from its
// import check to the end of its script, so none of them removes what
// another one uses while scripts still run side by side. The instance must
// outlive the tasks it returns.
class FasterWhisperBatchTranscriber final : public HighThroughputBatchTranscribing {
public:
    using CommandOutput = FasterWhisperCommandOutput;
    using ResponsePayload = FasterWhisperResponsePayload;
    using Environment = QMap<QString, QString>;
    // Runs one child process; see FasterWhisperCommandRunner::run.
    using CommandRunner = std::function<QCoro::Task<CommandOutput>(
        std::filesystem::path executable, QStringList arguments, Environment environment,
        std::stop_token stopToken)>;
    // Free bytes available near a location, when they can be measured.
    using DiskSpaceProvider = std::function<std::optional<qint64>(const std::filesystem::path&)>;

    // 2 GiB.
    static constexpr qint64 defaultMinimumFreeDiskBytes = qint64{1} << 31;
    static constexpr QLatin1StringView defaultPackageRequirement{"faster-whisper==1.2.1"};
    static constexpr QLatin1StringView runtimeFolderName{"MeetingBatchRuntime"};
    static constexpr QLatin1StringView lockFileName{"MeetingBatchRuntime.lock"};
    static constexpr QLatin1StringView couldNotPrepareMessage{
        "Dantrel couldn't prepare faster-whisper on this computer."};
    static constexpr QLatin1StringView missingScriptMessage{
        "Missing bundled faster-whisper helper script."};

    // Touches no file. An empty availableDiskBytes selects
    // availableDiskBytes(near:), an empty commandRunner runCommand.
    FasterWhisperBatchTranscriber(
        std::shared_ptr<FileOperations> fileManager, const VelmoraDataLocations& dataLocations,
        Environment environment, int logicalCPUCount, qint64 minimumFreeDiskBytes,
        DiskSpaceProvider availableDiskBytes = {}, CommandRunner commandRunner = {},
        QString packageRequirement = defaultPackageRequirement,
        std::optional<CoreResourceBundle> resourceBundle = CoreResourceBundle::module());

    // The program's runtime: the given file operations, the user's data
    // locations, this process's whole environment, the machine's processor
    // count, the default floor and requirement, the default runner and disk
    // measure.
    static std::unique_ptr<FasterWhisperBatchTranscriber>
    makeForThisProcess(std::shared_ptr<FileOperations> fileOperations);

    // Provisions on first use, then runs the helper script on audioFile.
    // Throws TranscriptionError, the runner's errors (PlatformError,
    // CancellationError), the file system's PlatformError, or JsonReadError
    // when the script's standard output is not the expected JSON.
    QCoro::Task<TranscriptionResult> transcribe(std::filesystem::path audioFile,
                                                std::optional<QString> language,
                                                HighThroughputBatchTranscriptionRequest request,
                                                std::stop_token stopToken) override;

    // A fresh report, with no message; installs nothing.
    QCoro::Task<FasterWhisperRuntimePreflight> runtimePreflight();
    // Deletes the runtime folder, provisions it again and reports; never
    // throws (a failure becomes the report's message).
    QCoro::Task<FasterWhisperRuntimePreflight> repairManagedRuntime();
    // Empties the model cache, keeps the environment and reports; never
    // throws.
    QCoro::Task<FasterWhisperRuntimePreflight> clearModelCache();

    // The default command runner.
    static QCoro::Task<CommandOutput> runCommand(std::filesystem::path executable,
                                                 QStringList arguments, Environment environment,
                                                 std::stop_token stopToken);
    // The default disk measure: the volume's available bytes (statvfs) at
    // the nearest existing folder at or above location.
    static std::optional<qint64> availableDiskBytes(const std::filesystem::path& location);

    // Bytes of the regular files under folder, hidden entries skipped and
    // symbolic links not followed; 0 when it is missing or unreadable.
    qint64 directorySize(const std::filesystem::path& folder) const;
    // The first PATH folder of the runtime's environment (never this
    // process's) that holds an executable file of that name.
    std::optional<std::filesystem::path> resolveCommand(const QString& name) const;
    // "2 GB" for a whole number of GiB, else the byte-count text ("1.5 GB").
    QString formattedMinimumFreeDiskSpace() const;
    // The free-disk message when freeDiskBytes is known and below a
    // positive floor.
    std::optional<QString>
    runtimeDiskCapacityErrorMessage(std::optional<qint64> freeDiskBytes) const;
    // The bundled helper script; throws missingScriptMessage as
    // transcriptionFailed when it is not there.
    std::filesystem::path helperScriptURL() const;

    const std::filesystem::path& runtimeRootDirectory() const { return runtimeRootDirectory_; }
    std::filesystem::path venvDirectory() const;
    std::filesystem::path managedPythonExecutable() const;
    std::filesystem::path modelCacheDirectory() const;
    std::filesystem::path lockFile() const;

private:
    QCoro::Task<std::filesystem::path> ensurePythonExecutable(std::stop_token stopToken);
    // The first steps of provisioning: the root exists, and the managed
    // interpreter passes the import check.
    QCoro::Task<bool> isManagedRuntimeReady(std::stop_token stopToken);
    QCoro::Task<FasterWhisperRuntimePreflight>
    makeRuntimePreflight(std::optional<QString> lastError);
    std::optional<QString> runtimeDiskCapacityErrorMessage() const;
    void validateRuntimeDiskCapacity() const;
    std::optional<std::filesystem::path> resolveSystemPython() const;

    QCoro::Task<CommandOutput> runChild(std::filesystem::path executable, QStringList arguments,
                                        std::stop_token stopToken);
    QCoro::Task<CommandOutput> runImportCheck(std::stop_token stopToken);
    QCoro::Task<> createVirtualEnvironmentIfNeeded(std::filesystem::path executable,
                                                   bool viaSystemPython, std::stop_token stopToken);
    // The environment has an executable interpreter and pip in its
    // site-packages.
    bool acceptsPipInstall() const;
    void removeManagedVirtualEnvironmentIfPresent();
    QCoro::Task<> installPackageWithUV(std::filesystem::path uv, std::filesystem::path python,
                                       std::stop_token stopToken);
    QCoro::Task<> installPackageWithPip(std::filesystem::path python, std::stop_token stopToken);

    const std::shared_ptr<FileOperations> fileManager_;
    const std::filesystem::path runtimeRootDirectory_;
    const Environment environment_;
    const int logicalCPUCount_;
    const CommandRunner commandRunner_;
    const QString packageRequirement_;
    const qint64 minimumFreeDiskBytes_;
    const DiskSpaceProvider diskSpaceProvider_;
    const std::optional<CoreResourceBundle> resourceBundle_;
};

} // namespace velmora
