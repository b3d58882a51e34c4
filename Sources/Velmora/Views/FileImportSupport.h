#pragma once

#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace velmora {

class AppState;

// The open panel of a manual import: one audio or video file, never a
// folder, for a new transcript.
class FileImportSupport {
public:
    FileImportSupport() = delete;

    // Shows the panel application-modally; when the user picks a file,
    // starts its transcription in the application state and answers whether
    // it started (the state refuses while busy and says why itself); false
    // when cancelled.
    static bool presentImporter(AppState& appState, QWidget* parent = nullptr);
    // The same panel, handing the chosen file to `transcribe`.
    static bool presentImporter(const std::function<bool(const std::filesystem::path&)>& transcribe,
                                QWidget* parent = nullptr);
    // The panel's name filter: every audio and video file type the desktop
    // knows.
    static QString nameFilter();
};

} // namespace velmora
