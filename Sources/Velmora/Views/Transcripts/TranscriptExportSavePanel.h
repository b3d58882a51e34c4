#pragma once

#include "Velmora/Views/SaveFilePanel.h"
#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// The save panel of a transcript export: the proposed file name and the one
// kind of file the format is saved as (Markdown counts as plain text,
// subtitles by the desktop's name for them). The panel opens without blocking; the answer arrives
// later.
class TranscriptExportSavePanel {
public:
    using Request = ExportSaveRequest;
    // The chosen location, none when cancelled.
    using Completion = std::function<void(std::optional<std::filesystem::path>)>;
    // Shows a panel for a request; the real panel when empty.
    using Presenter = std::function<void(QWidget& parent, const Request&, Completion)>;

    TranscriptExportSavePanel() = delete;

    static Request request(TranscriptExportFormat format, const QString& appName);
    // Opens a window-modal non-native QFileDialog (object name
    // "exportSavePanel") over parent and answers once it closes.
    static void present(QWidget& parent, const Request& request, Completion completion);
};

} // namespace velmora
