#pragma once

#include "Velmora/Views/SaveFilePanel.h"
#include "VelmoraCore/Meetings/Exports/MeetingTranscriptExportFormat.h"

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// The save panel of a meeting export, titled "Export Meeting": the proposed
// file name and the one kind of file the format is saved as. The panel is
// modal to its window; the answer arrives once it closes, and the chosen
// file is then written whole or not at all.
class MeetingExportSavePanel {
public:
    static constexpr QStringView title = u"Export Meeting";

    using Request = ExportSaveRequest;
    // The chosen location, none when cancelled.
    using Completion = std::function<void(std::optional<std::filesystem::path>)>;
    // Shows a panel for a request; the real panel when empty.
    using Presenter = std::function<void(QWidget& parent, const Request&, Completion)>;

    MeetingExportSavePanel() = delete;

    // The proposal for a meeting titled `title` in `format`. Markdown counts
    // as plain text; SubRip and WebVTT take the desktop's own type for their
    // extension, plain text where it knows none.
    static Request request(const QString& meetingTitle, MeetingTranscriptExportFormat format);

    // Asks where to save the already rendered `content`, then writes it
    // there; a write that fails shows "Export Failed" with what went wrong.
    // A cancelled panel writes nothing.
    static void exportContent(QWidget& parent, QString content, const Request& request,
                              const Presenter& presenter = {});

    // Opens a window-modal non-native QFileDialog (object name
    // "meetingExportSavePanel") over parent and answers once it closes.
    static void present(QWidget& parent, const Request& request, Completion completion);
};

} // namespace velmora
