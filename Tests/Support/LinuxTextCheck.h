#pragma once

#include <QList>
#include <QString>

namespace dantrel::test {

// Finds what a text shown to a user must not say on this desktop: the words
// of the original platform (its key glyphs, "menu bar", "Finder", "Dock",
// "System Settings", "/Applications", "macOS", "Core ML", version gates such
// as "Linux 15", "Apple Shortcuts", "Raycast", "notch", its permission names
// and example apps) and counts whose noun does not follow them ("1 items").
struct LinuxTextProblem {
    // What was found, as it appears in the text.
    QString found;
    // Why it does not belong ("platform word", "count of one with a plural").
    QString reason;
};

QList<LinuxTextProblem> linuxTextProblems(const QString& text);

// "found (reason)", joined by "; ", for a failure message.
QString describe(const QList<LinuxTextProblem>& problems);

} // namespace dantrel::test
