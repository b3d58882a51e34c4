/*
 * Runs ICU regular expressions over QString text, with positions in UTF-16 code units so that ICU
 * offsets index the QString directly. The constructor compiles the pattern into impl_; if that
 * fails, impl_ stays empty, searches find nothing and replaceAll() returns its input. Each search
 * views the text without copying it, makes its own matcher from the compiled pattern and records
 * hits as ranges. The view is declared before the matcher because the matcher refers to it and
 * must be destroyed first.
 */
#include "UnicodeRegularExpression.h"

#include <unicode/regex.h>

#include <algorithm>
#include <limits>

namespace velmora {

namespace {

// A read-only ICU view of text's code units; text must outlive it.
icu::UnicodeString aliasOf(const QString& text) {
    // ICU lengths are 32-bit, so a longer text would be cut by the cast below.
    Q_ASSERT(text.size() <= std::numeric_limits<int32_t>::max());
    const char16_t* units = text.isNull() ? u"" : reinterpret_cast<const char16_t*>(text.utf16());
    return icu::UnicodeString(false, units, static_cast<int32_t>(text.size()));
}

QString toQString(const icu::UnicodeString& text) {
    // Copies the units, so the result does not depend on the ICU string's lifetime.
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

} // namespace

// Holds the compiled pattern, which searches only read; the search position lives in the matcher
// made for each call.
struct UnicodeRegularExpression::Impl {
    std::unique_ptr<icu::RegexPattern> pattern;

    // A matcher over input, or none when ICU cannot make one.
    std::unique_ptr<icu::RegexMatcher> matcher(const icu::UnicodeString& input) const {
        UErrorCode status = U_ZERO_ERROR;
        std::unique_ptr<icu::RegexMatcher> result(pattern->matcher(input, status));
        if (U_FAILURE(status)) {
            return nullptr;
        }
        return result;
    }

    static Match currentMatch(const icu::RegexMatcher& matcher) {
        Match match;
        const int32_t groupCount = matcher.groupCount();
        // groupCount() leaves out group 0, the whole match, so a pattern with two groups gives
        // three ranges.
        match.groups.reserve(static_cast<size_t>(groupCount) + 1);
        for (int32_t group = 0; group <= groupCount; ++group) {
            UErrorCode status = U_ZERO_ERROR;
            const int32_t start = matcher.start(group, status);
            const int32_t end = matcher.end(group, status);
            // A group that took no part in the match starts at -1. It still gets an entry, which
            // keeps later group numbers aligned with their indexes.
            match.groups.push_back(U_SUCCESS(status) && start >= 0 ? Range{start, end} : Range{});
        }
        return match;
    }
};

QStringView UnicodeRegularExpression::Match::captured(const QString& text, size_t group) const {
    if (group >= groups.size() || !groups[group].isValid()) {
        return {};
    }
    // The view borrows from text, which must be the string that was searched and must outlive the
    // view.
    return QStringView(text).sliced(groups[group].start, groups[group].end - groups[group].start);
}

UnicodeRegularExpression::UnicodeRegularExpression(const QString& pattern,
                                                   Qt::CaseSensitivity caseSensitivity) {
    const uint32_t flags = caseSensitivity == Qt::CaseInsensitive ? UREGEX_CASE_INSENSITIVE : 0;
    UParseError parseError;
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<icu::RegexPattern> compiled(
        icu::RegexPattern::compile(aliasOf(pattern), flags, parseError, status));
    if (U_SUCCESS(status) && compiled != nullptr) {
        auto impl = std::make_unique<Impl>();
        impl->pattern = std::move(compiled);
        impl_ = std::move(impl);
    }
}

// Defaulted here, where Impl is a complete type that can be destroyed.
UnicodeRegularExpression::~UnicodeRegularExpression() = default;
UnicodeRegularExpression::UnicodeRegularExpression(UnicodeRegularExpression&&) noexcept = default;
UnicodeRegularExpression&
UnicodeRegularExpression::operator=(UnicodeRegularExpression&&) noexcept = default;

std::optional<UnicodeRegularExpression::Match>
UnicodeRegularExpression::firstMatch(const QString& text) const {
    if (!impl_) {
        return std::nullopt;
    }
    const icu::UnicodeString input = aliasOf(text);
    const std::unique_ptr<icu::RegexMatcher> matcher = impl_->matcher(input);
    UErrorCode status = U_ZERO_ERROR;
    if (!matcher || !matcher->find(status) || U_FAILURE(status)) {
        return std::nullopt;
    }
    return Impl::currentMatch(*matcher);
}

std::vector<UnicodeRegularExpression::Match>
UnicodeRegularExpression::allMatches(const QString& text) const {
    return allMatches(text, {});
}

std::vector<UnicodeRegularExpression::Match>
UnicodeRegularExpression::allMatches(const QString& text, const MatchFilter& accept) const {
    std::vector<Match> matches;
    if (!impl_) {
        return matches;
    }
    const icu::UnicodeString input = aliasOf(text);
    const std::unique_ptr<icu::RegexMatcher> matcher = impl_->matcher(input);
    if (!matcher) {
        return matches;
    }
    UErrorCode status = U_ZERO_ERROR;
    bool found = matcher->find(status);
    while (found && U_SUCCESS(status)) {
        Match match = Impl::currentMatch(*matcher);
        if (!accept || accept(match)) {
            matches.push_back(std::move(match));
            found = matcher->find(status);
            continue;
        }
        // A rejected empty match at the end has no later start to try; moveIndex32 would stay at
        // the end and the same match would come back forever.
        if (match.start() >= text.size()) {
            break;
        }
        // After a rejection the search resumes one code point past the match's start, not at its
        // end, so an overlapping match still gets its chance. With pattern "aa" on "aaa",
        // rejecting 0-2 leads to 1-3. Moving by code point keeps the search from resuming inside a
        // surrogate pair.
        const int32_t resumeAt = input.moveIndex32(static_cast<int32_t>(match.start()), 1);
        found = matcher->find(resumeAt, status);
    }
    return matches;
}

std::vector<UnicodeRegularExpression::Match>
UnicodeRegularExpression::allMatchesStartingWhere(const QString& text,
                                                  const StartFilter& isCandidateStart) const {
    std::vector<Match> matches;
    if (!impl_) {
        return matches;
    }
    const icu::UnicodeString input = aliasOf(text);
    const std::unique_ptr<icu::RegexMatcher> matcher = impl_->matcher(input);
    if (!matcher) {
        return matches;
    }
    qsizetype position = 0;
    // The end position is tried too, since an empty match can start there.
    while (position <= text.size()) {
        // A fresh status for each position, because ICU calls do nothing once handed a failed one.
        UErrorCode status = U_ZERO_ERROR;
        if (!isCandidateStart(position) ||
            !matcher->lookingAt(static_cast<int64_t>(position), status) || U_FAILURE(status)) {
            ++position;
            continue;
        }
        Match match = Impl::currentMatch(*matcher);
        // Goes on at the match's end, so results do not overlap: a match over 2-5 continues at 5.
        // An empty match at 5 also ends at 5, and position + 1 moves the loop on to 6.
        position = std::max(match.end(), position + 1);
        matches.push_back(std::move(match));
    }
    return matches;
}

QString UnicodeRegularExpression::replaceAll(const QString& text,
                                             const QString& replacementTemplate) const {
    if (!impl_) {
        return text;
    }
    const icu::UnicodeString input = aliasOf(text);
    const std::unique_ptr<icu::RegexMatcher> matcher = impl_->matcher(input);
    if (!matcher) {
        return text;
    }
    UErrorCode status = U_ZERO_ERROR;
    // With no match the input itself is returned and no new string is built.
    if (!matcher->find(status) || U_FAILURE(status)) {
        return text;
    }
    matcher->reset();
    // ICU reads $1 in the template as a group reference and a backslash as an escape. An error
    // there, such as a reference to a group the pattern lacks, leaves the text unchanged.
    const icu::UnicodeString replaced = matcher->replaceAll(aliasOf(replacementTemplate), status);
    return U_SUCCESS(status) ? toQString(replaced) : text;
}

QString UnicodeRegularExpression::escapedPattern(QStringView literal) {
    // A backslash before any ASCII character other than a letter, a digit or
    // white space makes it literal; everything else already is.
    QString escaped;
    // Twice the length covers the worst case, in which each character gets a backslash.
    escaped.reserve(literal.size() * 2);
    for (const QChar character : literal) {
        const char16_t unit = character.unicode();
        if (unit < 0x80 && (character.isPunct() || character.isSymbol())) {
            escaped.append(u'\\');
        }
        escaped.append(character);
    }
    return escaped;
}

} // namespace velmora
