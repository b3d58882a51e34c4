/*
 * Runs a fixed table of regular expressions over a text and reports each match together with the
 * reason its rule carries. linuxTextProblems() walks the table that rules() builds once, and
 * describe() folds the result into one line. Problems come in table order first and text order
 * second, and an empty list means that no rule matched.
 */
#include "LinuxTextCheck.h"

#include <QRegularExpression>
#include <QStringList>

#include <vector>

namespace dantrel::test {
namespace {

struct Rule {
    QRegularExpression pattern;
    QString reason;
};

QRegularExpression expression(const char* pattern) {
    // The patterns hold glyphs outside ASCII, so they must be decoded as UTF-8. The option makes
    // \b, \w and \d follow Unicode, so an accented letter counts as part of a word.
    return QRegularExpression(QString::fromUtf8(pattern),
                              QRegularExpression::UseUnicodePropertiesOption);
}

const std::vector<Rule>& rules() {
    static const QString platformWord = QStringLiteral("word of the original platform");
    // The last rule takes "1 items" but not "11 items" or "2.1 items", because a word character or
    // a point before the 1 rules the match out. "1 status" passes because its noun is in the list
    // of exceptions.
    static const std::vector<Rule> all{
        {expression("[⌥⌘⌃]"), QStringLiteral("key glyph of the original platform")},
        {expression("(?i)\\bmenu[ -]bar\\b"), platformWord},
        {expression("\\bFinder\\b"), platformWord},
        {expression("\\bDock\\b"), platformWord},
        {expression("System Settings|System Preferences"), platformWord},
        {expression("/Applications\\b"), platformWord},
        {expression("(?i)\\bmacOS\\b"), platformWord},
        {expression("\\bCore ?ML\\b"), platformWord},
        {expression("\\bLinux \\d"), QStringLiteral("version gate")},
        {expression("Apple Shortcuts|\\bRaycast\\b|\\bAlfred\\b|\\bXcode\\b"),
         QStringLiteral("launcher or app of the original platform")},
        {expression("(?i)\\bnotch\\b"), platformWord},
        {expression("\\b(?:this|your) Mac\\b"), platformWord},
        {expression("Input Monitoring|Screen Recording|\\bAccessibility\\b|Apple Speech"),
         QStringLiteral("permission or engine name of the original platform")},
        // One, then a noun in the plural. Nouns that end in "s" in the
        // singular, and verbs, are left alone.
        {expression("(?<![\\w.,+%\\-])1 (?!(?:is|was|has|does|plus|minus|ms|always|this|its|"
                    "status|class|process|access|address|less|focus|bonus|canvas|analysis|"
                    "basis|bus|alias|lens)\\b)\\p{L}+s\\b"),
         QStringLiteral("count of one with a plural")},
    };
    return all;
}

} // namespace

QList<LinuxTextProblem> linuxTextProblems(const QString& text) {
    QList<LinuxTextProblem> problems;
    for (const Rule& rule : rules()) {
        QRegularExpressionMatchIterator matches = rule.pattern.globalMatch(text);
        while (matches.hasNext()) {
            // A word that occurs twice is reported twice; nothing is merged.
            problems.append({matches.next().captured(), rule.reason});
        }
    }
    return problems;
}

QString describe(const QList<LinuxTextProblem>& problems) {
    QStringList parts;
    for (const LinuxTextProblem& problem : problems) {
        parts.append(QStringLiteral("\"") + problem.found + QStringLiteral("\" (") +
                     problem.reason + QStringLiteral(")"));
    }
    return parts.join(QStringLiteral("; "));
}

} // namespace dantrel::test
