#pragma once

#include <QString>

#include <filesystem>
#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// What an export proposes in its save panel.
struct ExportSaveRequest {
    // "dantrel-export.csv"
    QString fileName;
    // "Comma-separated values (*.csv)"
    QString nameFilter;
    // "csv", added to a name typed without it.
    QString defaultSuffix;

    bool operator==(const ExportSaveRequest&) const = default;
};

// What a save panel shows: its object name, title (empty: the toolkit's own),
// the proposed file name, the one kind of file it saves and the suffix added
// to a name typed without one.
struct SaveFilePanelOptions {
    QString objectName;
    QString title;
    QString fileName;
    QString nameFilter;
    QString defaultSuffix;
};

// Opens a window-modal, non-native save panel over `parent` without
// blocking; `completion` gets the chosen location once it closes, none when
// cancelled.
void openSaveFilePanel(QWidget& parent, const SaveFilePanelOptions& options,
                       std::function<void(std::optional<std::filesystem::path>)> completion);

} // namespace velmora
