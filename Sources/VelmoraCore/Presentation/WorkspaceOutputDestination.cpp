/*
 * Turns the kind of a finished text's destination into the label and the sentence shown for it.
 * Neither switch has a default, so a new Kind needs a case in both.
 */
#include "WorkspaceOutputDestination.h"

namespace velmora {

QString WorkspaceOutputDestination::title() const {
    switch (kind_) {
    case Kind::runningNotes:
        return QStringLiteral("Running Notes");
    case Kind::pasteAtCursor:
        return QStringLiteral("Insert at Cursor");
    case Kind::clipboard:
        return QStringLiteral("Clipboard");
    }
    Q_UNREACHABLE();
    return {};
}

QString WorkspaceOutputDestination::detail() const {
    switch (kind_) {
    case Kind::runningNotes:
        // The only text that uses fileName_: "notes.md" gives "Appending to notes.md."
        return QStringLiteral("Appending to ") + fileName_ + u'.';
    case Kind::pasteAtCursor:
        return QStringLiteral("Finished transcripts insert into the focused app when "
                              "paste access is granted. Clipboard is the fallback.");
    case Kind::clipboard:
        return QStringLiteral("Finished transcripts stay on the clipboard until you paste them.");
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
