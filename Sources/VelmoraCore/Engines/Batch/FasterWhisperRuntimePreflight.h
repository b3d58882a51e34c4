#pragma once

#include <QString>
#include <QtGlobal>

#include <filesystem>
#include <optional>

namespace velmora {

// A snapshot of the managed batch runtime, for the settings panel.
struct FasterWhisperRuntimePreflight {
    enum class State {
        ready,
        needsInstall,
        unavailable,
    };

    State state = State::unavailable;
    // <data folder>/MeetingBatchRuntime
    std::filesystem::path runtimeDirectory;
    // runtimeDirectory/venv
    std::filesystem::path venvDirectory;
    // runtimeDirectory/models
    std::filesystem::path modelCacheDirectory;
    // Where "uv" was found on the runtime's PATH.
    std::optional<std::filesystem::path> uvExecutable;
    // Where "python3" was found on the runtime's PATH, else "python".
    std::optional<std::filesystem::path> systemPythonExecutable;
    // venvDirectory/bin/python3
    std::filesystem::path managedPythonExecutable;
    // The environment's path exists and is a folder.
    bool venvExists = false;
    // The managed interpreter is an executable file.
    bool managedPythonExists = false;
    // The import check ran and exited with status 0.
    bool fasterWhisperImportable = false;
    // Bytes of the regular, non-hidden files under the model cache.
    qint64 modelCacheBytes = 0;
    // Free bytes near the runtime folder, when they could be measured.
    std::optional<qint64> freeDiskBytes;
    // A message for the user.
    std::optional<QString> lastError;

    bool operator==(const FasterWhisperRuntimePreflight&) const = default;
};

} // namespace velmora
