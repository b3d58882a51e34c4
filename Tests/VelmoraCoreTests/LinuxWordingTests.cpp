/*
 * Checks the wording of the program's own texts: a small scanner pulls the string literals out of
 * C++ source, and each goes through linuxTextProblems, whose empty result means the text is fine.
 * For the tree under Sources/ the path is readAll, literals, withEscapesDecoded, the check, then
 * isAllowed for a text that drew a complaint. Flags parallel to the allowances array remember
 * which exceptions were hit, so they can be judged only after the whole tree is walked. The README
 * goes line by line, without scanner or exceptions. Two further tests pin the check and the
 * scanner on fixed samples.
 */
#include "Support/LinuxTextCheck.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <vector>

namespace linuxWordingTests {

using dantrel::test::describe;
using dantrel::test::linuxTextProblems;

// A string literal of a source file, adjacent literals joined as the
// compiler joins them, with the line it starts on.
struct Literal {
    int line = 0;
    // Spelled as in the source, without the quotes: in an ordinary literal \n stays a backslash
    // and an n.
    QString text;
};

// The string literals of C++ source, raw strings included; comments,
// character literals and #include lines are skipped.
std::vector<Literal> literals(const QString& source) {
    std::vector<Literal> found;
    // True while only whitespace and comments have followed the last literal. It is set only after
    // a push, so found.back() exists whenever append joins.
    bool joining = false;
    int line = 1;
    const qsizetype size = source.size();
    auto append = [&](int at, const QString& text) {
        if (joining) {
            found.back().text += text;
        } else {
            found.push_back({at, text});
            joining = true;
        }
    };
    qsizetype i = 0;
    while (i < size) {
        const QChar c = source[i];
        if (c == u'\n') {
            ++line;
            ++i;
            continue;
        }
        if (c.isSpace()) {
            ++i;
            continue;
        }
        if (source.mid(i, 2) == QStringLiteral("//")) {
            // The scan resumes on the newline itself, so the branch above counts it. Joining stays
            // as it is, since a comment between two adjacent literals does not part them.
            const qsizetype end = source.indexOf(u'\n', i);
            i = end < 0 ? size : end;
            continue;
        }
        if (source.mid(i, 2) == QStringLiteral("/*")) {
            const qsizetype end = source.indexOf(QStringLiteral("*/"), i + 2);
            const qsizetype stop = end < 0 ? size : end + 2;
            // The jump passes over the comment's newlines, so they are added here; otherwise later
            // literals would report lines that are too low.
            line += static_cast<int>(source.mid(i, stop - i).count(u'\n'));
            i = stop;
            continue;
        }
        // Without this branch a quoted header name such as "MenuBar.h" would be taken for a text.
        if (c == u'#' && source.mid(i, 8) == QStringLiteral("#include")) {
            const qsizetype end = source.indexOf(u'\n', i);
            i = end < 0 ? size : end;
            joining = false;
            continue;
        }
        // An R opens a raw string only where it is not the tail of a longer identifier, though it
        // may follow an encoding prefix (u8, u, U, L). The test for i == 0 comes first because the
        // later ones read source[i - 1].
        if (c == u'R' && i + 1 < size && source[i + 1] == u'"' &&
            (i == 0 || !(source[i - 1].isLetterOrNumber() || source[i - 1] == u'_') ||
             source.mid(i - 1, 1) == QStringLiteral("8") || source[i - 1] == u'u' ||
             source[i - 1] == u'U' || source[i - 1] == u'L')) {
            const qsizetype open = source.indexOf(u'(', i + 2);
            // For R"x(raw "Dock")x" the delimiter is x and the closing mark is )x", so the quotes
            // around Dock do not end the literal.
            const QString delimiter = source.mid(i + 2, open - i - 2);
            const QString closing = u')' + delimiter + u'"';
            const qsizetype end = source.indexOf(closing, open + 1);
            const QString text = source.mid(open + 1, end - open - 1);
            append(line, text);
            // Added after append, so the literal keeps the line it starts on while the scan moves
            // on to the line it ends on.
            line += static_cast<int>(text.count(u'\n'));
            i = end + closing.size();
            continue;
        }
        if (c == u'"') {
            QString text;
            qsizetype j = i + 1;
            while (j < size && source[j] != u'"' && source[j] != u'\n') {
                // A backslash takes the next character with it, so an escaped quote does not end
                // the literal.
                if (source[j] == u'\\' && j + 1 < size) {
                    text += source.mid(j, 2);
                    j += 2;
                } else {
                    text += source[j];
                    ++j;
                }
            }
            append(line, text);
            i = j + 1;
            continue;
        }
        if (c == u'\'') {
            // A digit separator (1'000) or a character literal.
            if (i > 0 && source[i - 1].isLetterOrNumber() && source[i - 1] != u'u' &&
                source[i - 1] != u'U' && source[i - 1] != u'L') {
                // In 1'000 the quote follows a digit and is stepped over. Read as the start of a
                // character literal, it would run to the end of the line and swallow the newline,
                // and every later line number would be one too low. The prefixes u, U and L are
                // exempt because a quote after them does open a character.
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < size && source[j] != u'\'' && source[j] != u'\n') {
                // Skipping two characters after a backslash keeps '\'' whole. Reading character
                // literals at all is what stops '"' from opening a string.
                j += source[j] == u'\\' ? 2 : 1;
            }
            i = j + 1;
            joining = false;
            continue;
        }
        // Any other character, such as a comma or a parenthesis, parts two literals: {"a", "b"}
        // gives two entries, "a" "b" gives one.
        joining = false;
        ++i;
    }
    return found;
}

// A literal's universal character names (\u2325) as the characters they
// name, so an escaped glyph is found like a written one.
QString withEscapesDecoded(const QString& literal) {
    // Matches a backslash, a u and exactly four hex digits; other escapes, such as \n, pass
    // through unchanged.
    static const QRegularExpression escape(QStringLiteral("\\\\u([0-9A-Fa-f]{4})"));
    QString decoded;
    qsizetype from = 0;
    QRegularExpressionMatchIterator matches = escape.globalMatch(literal);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        decoded += literal.mid(from, match.capturedStart() - from);
        decoded += QChar(static_cast<char16_t>(match.captured(1).toUShort(nullptr, 16)));
        from = match.capturedEnd();
    }
    return decoded + literal.mid(from);
}

// Stored values and identifiers that keep a word of the original platform
// on purpose: they are written to settings or records, or name a published
// model, and what is shown for them reads as Linux.
struct Allowance {
    // Path relative to the source root, with forward slashes, as relativeFilePath returns it.
    const char* file;
    // The whole literal as spelled in the source, not a part of it, and compared before escapes
    // are decoded.
    const char* literal;
};

// The same word in two files needs two entries. An entry's position is also its index in the used
// flags.
const Allowance allowances[] = {
    // Raw values stored in settings and records.
    {"Sources/VelmoraCore/Engines/Selection/TranscriptionBackend.cpp", "Parakeet (Core ML)"},
    {"Sources/VelmoraCore/Engines/Selection/TranscriptionBackend.cpp", "Apple Speech"},
    {"Sources/VelmoraCore/Engines/Selection/TranscriptionEnginePreference.cpp", "Apple Speech"},
    {"Sources/VelmoraCore/FileTranscription/HistoryRetranscriptionBackend.cpp", "Apple Speech"},
    // The stored name's runtime word, which the display mapping replaces.
    {"Sources/VelmoraCore/Engines/Selection/TranscriptionBackend.cpp", "Core ML"},
    {"Sources/VelmoraCore/Preferences/RecordingDisplayStyle.cpp", "notch"},
    {"Sources/Velmora/Views/RecordingPill/RecordingPillView.cpp", "notch"},
    // The modifier glyphs of the stored display text of a captured chord.
    {"Sources/VelmoraCore/Contracts/Hotkeys/KeyCodes.cpp", "⌃"},
    {"Sources/VelmoraCore/Contracts/Hotkeys/KeyCodes.cpp", "⌥"},
    {"Sources/VelmoraCore/Contracts/Hotkeys/KeyCodes.cpp", "⌘"},
    {"Sources/Velmora/Views/Settings/Shortcuts/ShortcutsSettingsView.cpp", "⌥ Space"},
    {"Sources/Velmora/Views/Settings/Shortcuts/ShortcutsSettingsView.cpp", "⌃⌥ R"},
    {"Sources/Velmora/Views/Settings/Shortcuts/ShortcutsSettingsView.cpp", "⌘⇧ ."},
    {"Sources/Velmora/Views/Settings/Shortcuts/ShortcutsSettingsView.h", "⌘⌥ C"},
    // A published model repository's name.
    {"Sources/Kestrune/Repo.cpp", "Brevanta/Nemotron-3.5-ASR-Streaming-Multilingual-0.6b-CoreML"},
};

// Marks the first matching entry and stops, so a repeated entry would stay unmarked and be
// reported as no longer needed. used must have as many elements as allowances.
bool isAllowed(const QString& file, const QString& literal, std::vector<bool>& used) {
    for (std::size_t index = 0; index < std::size(allowances); ++index) {
        if (file == QLatin1String(allowances[index].file) &&
            literal == QString::fromUtf8(allowances[index].literal)) {
            used[index] = true;
            return true;
        }
    }
    return false;
}

// A file that cannot be opened fails the running test but does not stop it; the caller then gets
// an empty string. EXPECT is needed here because ASSERT works only in functions returning void.
QString readAll(const QString& path) {
    QFile file(path);
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
    return QString::fromUtf8(file.readAll());
}

// QStringLiteral requires the macro to expand to a string literal. Both the files read and the
// relative paths matched against the allowances start from this directory.
const QDir root(QStringLiteral(DANTREL_SOURCE_DIR));

TEST(LinuxWordingTest, TheCheckFindsPlatformWordsAndCountSlips) {
    struct Case {
        const char* text;
        bool flagged;
    };
    // Near pairs mark the limits of the check: "1 items" is flagged while "11 items", "0.1
    // seconds" and "%1 words" are not, "1 process" is a proper singular despite its final s, and
    // "System Settings" differs from "system settings" only in case.
    const Case cases[] = {
        {"Press ⌥Space to record", true},
        {"Press ⌘V to paste", true},
        {"Show menu bar icon", true},
        {"Show in Finder", true},
        {"Keep it in the Dock", true},
        {"Open System Settings", true},
        {"Move it to /Applications first", true},
        {"Requires macOS 26.0 or later", true},
        {"Parakeet (Core ML)", true},
        {"requires Linux 15 or later", true},
        {"Apple Shortcuts can use Open URL", true},
        {"Raycast can use a Quicklink", true},
        {"Notch Strip", true},
        {"Allow Input Monitoring", true},
        {"Screen Recording: Granted", true},
        {"1 items", true},
        {"Copied · 1 words", true},
        {"1 Dictations", true},
        {"Press Alt+Space to record", false},
        {"Show tray icon", false},
        {"Show in File Manager", false},
        {"Keep it in the taskbar", false},
        {"Open system settings", false},
        {"Parakeet (TorchScript)", false},
        {"1 item", false},
        {"2 items", false},
        {"11 items", false},
        {"Ctrl+1 Dictation", false},
        {"0.1 seconds", false},
        {"%1 words", false},
        {"1 process is running", false},
        {"Allow paste access", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(!linuxTextProblems(QString::fromUtf8(c.text)).isEmpty(), c.flagged) << c.text;
    }
}

TEST(LinuxWordingTest, LiteralsAreReadAsTheCompilerJoinsThem) {
    const QString source = QStringLiteral("#include \"MenuBar.h\"\n"
                                          "// the menu bar\n"
                                          "const auto a = QStringLiteral(\"Show the menu \"\n"
                                          "                              \"bar\");\n"
                                          "char b = '\"'; int c = 1'000;\n"
                                          "/* \"Finder\" */ auto d = R\"x(raw \"Dock\")x\";\n");
    // Of the sample only two literals may remain: the header name, the commented "Finder", the
    // quote character and the digit separator must yield none. The second literal's line, 6, also
    // proves that the lines before it were counted correctly.
    const std::vector<Literal> found = literals(source);
    ASSERT_EQ(found.size(), 2U);
    EXPECT_EQ(found[0].line, 3);
    EXPECT_EQ(found[0].text, QStringLiteral("Show the menu bar"));
    EXPECT_EQ(found[1].line, 6);
    EXPECT_EQ(found[1].text, QStringLiteral("raw \"Dock\""));
    EXPECT_EQ(withEscapesDecoded(QStringLiteral("Press \\u2325Space \\n")),
              QStringLiteral("Press \u2325Space \\n"));
}

// Every text the program can show is written in a literal under Sources/
// (DESIGN: the Linux words are written where a text is produced), so none
// may speak of the original platform; the stored values above are the only
// exceptions, and each must still be there.
TEST(LinuxWordingTest, TheTextsInTheSourcesSpeakOfLinux) {
    std::vector<bool> used(std::size(allowances), false);
    QDirIterator files(root.filePath(QStringLiteral("Sources")),
                       {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                       QDirIterator::Subdirectories);
    int fileCount = 0;
    while (files.hasNext()) {
        const QString path = files.next();
        const QString relative = root.relativeFilePath(path);
        ++fileCount;
        for (const Literal& literal : literals(readAll(path))) {
            const auto problems = linuxTextProblems(withEscapesDecoded(literal.text));
            // The order matters: isAllowed runs only for a text that drew a complaint, so an entry
            // whose literal is no longer flagged stays unused. It gets the undecoded text, while
            // the check saw the decoded one.
            if (!problems.isEmpty() && !isAllowed(relative, literal.text, used)) {
                ADD_FAILURE() << relative.toStdString() << ':' << literal.line << ": \""
                              << literal.text.toStdString()
                              << "\": " << describe(problems).toStdString();
            }
        }
    }
    // Iterating a directory that does not exist yields nothing and raises no error, so a minimum
    // count shows that the tree was really read.
    EXPECT_GT(fileCount, 100);
    for (std::size_t index = 0; index < used.size(); ++index) {
        // An entry fails here when its literal was removed, reworded or moved to another file,
        // which keeps the list from outliving its reasons.
        EXPECT_TRUE(used[index]) << "no longer needed: " << allowances[index].file << " \""
                                 << allowances[index].literal << '"';
    }
}

TEST(LinuxWordingTest, TheReadmeSpeaksOfLinux) {
    // Each line is judged alone, so a phrase broken across two lines is seen only as its halves.
    const QStringList lines = readAll(root.filePath(QStringLiteral("README.md"))).split(u'\n');
    for (qsizetype index = 0; index < lines.size(); ++index) {
        const auto problems = linuxTextProblems(lines[index]);
        EXPECT_TRUE(problems.isEmpty())
            << "README.md:" << index + 1 << ": " << describe(problems).toStdString();
    }
}

} // namespace linuxWordingTests
