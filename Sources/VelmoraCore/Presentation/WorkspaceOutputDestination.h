#pragma once

#include <QString>

namespace velmora {

// Where finished text goes.
class WorkspaceOutputDestination {
public:
    enum class Kind {
        runningNotes,
        pasteAtCursor,
        clipboard,
    };

    static WorkspaceOutputDestination runningNotes(QString fileName) {
        return WorkspaceOutputDestination(Kind::runningNotes, std::move(fileName));
    }
    static WorkspaceOutputDestination pasteAtCursor() {
        return WorkspaceOutputDestination(Kind::pasteAtCursor, {});
    }
    static WorkspaceOutputDestination clipboard() {
        return WorkspaceOutputDestination(Kind::clipboard, {});
    }

    Kind kind() const { return kind_; }
    // The notes file's name for runningNotes; empty otherwise.
    const QString& fileName() const { return fileName_; }

    // "Running Notes", "Insert at Cursor" or "Clipboard".
    QString title() const;
    // One sentence on what happens to the text.
    QString detail() const;

    bool operator==(const WorkspaceOutputDestination&) const = default;

private:
    WorkspaceOutputDestination(Kind kind, QString fileName)
        : kind_(kind), fileName_(std::move(fileName)) {}

    Kind kind_;
    QString fileName_;
};

} // namespace velmora
