#pragma once

#include <filesystem>
#include <optional>

class QWidget;

namespace velmora {

// The open panel titled "Import Meeting Audio or Video": one audio or video
// file, never a folder.
class MeetingImportPanel {
public:
    static constexpr const char* title = "Import Meeting Audio or Video";

    MeetingImportPanel() = delete;

    // Runs the panel application-modally over `parent`; the chosen file, or
    // none when cancelled.
    static std::optional<std::filesystem::path> choose(QWidget& parent);
};

} // namespace velmora
