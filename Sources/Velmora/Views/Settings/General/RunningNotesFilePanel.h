#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

namespace velmora {

// The save panel that chooses the running-notes file: it starts in the
// current file's folder with that file's name proposed, accepts only the
// notes format's kind of file, may create folders and writes nothing (the
// notes store creates the file on the first append). It opens without
// blocking; the answer arrives later.
class RunningNotesFilePanel {
public:
    struct Request {
        QString directory;
        QString fileName;
        // "Markdown document (*.md …)"
        QString nameFilter;
        // "md", added to a name typed without it.
        QString defaultSuffix;

        bool operator==(const Request&) const = default;
    };
    // The chosen file's path, none when cancelled.
    using Completion = std::function<void(std::optional<QString>)>;
    // Shows a panel for a request; the real panel when empty.
    using Presenter = std::function<void(QWidget& parent, const Request&, Completion)>;

    static inline const QString prompt = QStringLiteral("Choose Notes File");

    RunningNotesFilePanel() = delete;

    // Opens a window-modal non-native QFileDialog (object name
    // "runningNotesFilePanel") over parent and answers once it closes.
    static void present(QWidget& parent, const Request& request, Completion completion);
};

} // namespace velmora
