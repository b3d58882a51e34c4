#pragma once

#include <QString>
#include <QStringView>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace velmora {

// A compiled regular expression with ICU's matching rules, the rules the
// text-processing patterns are written for:
// - \s is Unicode white space (line breaks included), \p{L}, \p{N} and the
//   like are Unicode properties;
// - \w is a letter, mark, digit or connector, and \b a change between \w and
//   any other character, with a combining mark belonging to the character
//   before it (so "\bum\b" does not match the "um" of "um" + U+0301);
// - case-insensitive matching uses full case folding ("ß" matches "SS");
// - $ matches at the end of the text or before a final line break; . does
//   not match a line break.
// Positions are UTF-16 offsets into the searched QString.
//
// Immutable once built: one instance may search on any number of threads at
// once, so fixed patterns are built once, as function-local statics.
class UnicodeRegularExpression {
public:
    // One group's range; start and end are -1 when the group took no part.
    struct Range {
        qsizetype start = -1;
        qsizetype end = -1;

        bool isValid() const { return start >= 0; }
        bool operator==(const Range&) const = default;
    };

    // The ranges of one match: index 0 is the whole match, then each group.
    struct Match {
        std::vector<Range> groups;

        qsizetype start() const { return groups.front().start; }
        qsizetype end() const { return groups.front().end; }
        // The text of group in text (the searched text); empty when the
        // group took no part.
        QStringView captured(const QString& text, size_t group = 0) const;
    };

    // A pattern that does not compile gives an invalid expression, which
    // matches nothing.
    explicit UnicodeRegularExpression(const QString& pattern,
                                      Qt::CaseSensitivity caseSensitivity = Qt::CaseSensitive);
    ~UnicodeRegularExpression();
    UnicodeRegularExpression(UnicodeRegularExpression&&) noexcept;
    UnicodeRegularExpression& operator=(UnicodeRegularExpression&&) noexcept;
    UnicodeRegularExpression(const UnicodeRegularExpression&) = delete;
    UnicodeRegularExpression& operator=(const UnicodeRegularExpression&) = delete;

    bool isValid() const { return impl_ != nullptr; }

    using MatchFilter = std::function<bool(const Match&)>;
    using StartFilter = std::function<bool(qsizetype position)>;

    std::optional<Match> firstMatch(const QString& text) const;
    // The non-overlapping matches from the start of text, in order.
    std::vector<Match> allMatches(const QString& text) const;
    // The same, keeping only matches that accept takes. A refused match
    // counts as no match at its start, as if an assertion had failed there:
    // the search goes on from the next character after that start. This
    // checks a match's surroundings in code, where a lookaround would make
    // the pattern slow to compile or to search.
    std::vector<Match> allMatches(const QString& text, const MatchFilter& accept) const;
    // The non-overlapping matches that start where isCandidateStart says a
    // match may start, trying the pattern only there. The same matches as
    // allMatches when no match can start anywhere else, and much faster for
    // a pattern that is costly to try at every character.
    std::vector<Match> allMatchesStartingWhere(const QString& text,
                                               const StartFilter& isCandidateStart) const;
    // Replaces every non-overlapping match by replacementTemplate, in which
    // $n stands for group n and a backslash makes the next character
    // literal. An invalid expression returns text unchanged.
    QString replaceAll(const QString& text, const QString& replacementTemplate) const;

    // literal written so that it matches only itself as a pattern.
    static QString escapedPattern(QStringView literal);

private:
    struct Impl;
    std::unique_ptr<const Impl> impl_;
};

} // namespace velmora
