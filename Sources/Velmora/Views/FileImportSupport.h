#pragma once

#include <QString>

#include <filesystem>
#include <functional>

class QWidget;

namespace velmora {

// The open panel of a manual import: one audio or video file of a kind the
// converter takes.
class FileImportSupport {
public:
    FileImportSupport() = delete;

    // Shows the panel application-modally; when the user picks a file,
    // hands it to transcribe (the application state's file transcription)
    // and answers its answer (whether the transcription started); false
    // when cancelled.
    static bool presentImporter(const std::function<bool(const std::filesystem::path&)>& transcribe,
                                QWidget* parent = nullptr);
    // The panel's name filter.
    static QString nameFilter();
};

} // namespace velmora
