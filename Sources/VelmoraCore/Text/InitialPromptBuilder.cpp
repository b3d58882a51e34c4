/*
 * Builds one bounded prompt string from vocabulary terms and on-screen text. The stored terms are
 * fetched by learnedVocabularyTerms, while build works only on the terms it is handed, so nothing
 * is read from the defaults during composition. Both parts pass through the same clean-up
 * separately, so a word may still occur once in the vocabulary and once in the context. Cutting
 * takes from the end, which leaves the vocabulary standing longest.
 */
#include "InitialPromptBuilder.h"

#include "VelmoraCore/Engines/Quality/TranscriptWordNormalization.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/Text/CustomReplacementsCodec.h"

#include <QSet>

#include <algorithm>

namespace velmora::InitialPromptBuilder {

namespace {

namespace Unicode = UnicodeTextSupport;

QString normalizeWhitespace(const QString& text) {
    return TranscriptWordNormalization::whitespaceSeparatedTokens(text).join(u' ');
}

// The items with their white space normalised, blank ones and repeats
// (compared in lower case) left out; first occurrences keep their order
// and their own letter case.
QStringList normalizedDeduped(const QStringList& items) {
    QStringList kept;
    // Holds the lower-cased forms, while kept holds the text as first written: "Foo  Bar" followed
    // by "foo bar" leaves just "Foo Bar".
    QSet<QString> seen;
    for (const QString& item : items) {
        const QString normalized = normalizeWhitespace(item);
        if (normalized.isEmpty()) {
            continue;
        }
        const QString folded = Unicode::lowercased(normalized);
        if (seen.contains(folded)) {
            continue;
        }
        seen.insert(folded);
        kept.append(normalized);
    }
    return kept;
}

// Compares a whole grapheme, so a full stop carrying a combining mark does not count as a
// separator.
bool isTrailingSeparator(QStringView character) {
    return character == u" " || character == u"," || character == u".";
}

// With budget 9, "alpha, beta" is first cut to "alpha, be", then at its last space to "alpha,",
// and ends as "alpha". A text without a space in the cut stays cut inside the word.
QString truncatedToBudget(const QString& text, qsizetype budget) {
    if (Unicode::graphemeCount(text) <= budget) {
        return text;
    }
    QStringView cut = Unicode::graphemePrefix(text, budget);
    const qsizetype lastSpace = cut.lastIndexOf(u' ');
    if (lastSpace >= 0) {
        cut = cut.first(lastSpace);
    }
    while (!cut.isEmpty()) {
        const QStringView last = Unicode::lastGrapheme(cut);
        if (!isTrailingSeparator(last)) {
            break;
        }
        cut.chop(last.size());
    }
    return cut.toString();
}

} // namespace

QStringList learnedVocabularyTerms(const UserDefaultsStore& defaults) {
    const std::optional<QByteArray> data = defaults.data(AppPreferencesKeys::customReplacements);
    if (!data) {
        return {};
    }
    // The reason is not passed on: callers get the same empty list as for an absent key.
    QString error;
    const std::optional<CustomReplacementsCodec::Replacements> replacements =
        CustomReplacementsCodec::decode(*data, error);
    if (!replacements) {
        return {};
    }
    QStringList terms = replacements->values();
    // Stable, so canonically equal terms keep the order values() gave them. Repeats stay in the
    // list; build drops them.
    std::stable_sort(terms.begin(), terms.end(), [](const QString& left, const QString& right) {
        return Unicode::compareCanonically(left, right) < 0;
    });
    return terms;
}

std::optional<QString> build(const QStringList& vocabularyTerms,
                             const std::optional<QString>& applicationName,
                             const std::optional<QString>& windowTitle,
                             const std::optional<QString>& selectedText,
                             const std::optional<QString>& nearbyText) {
    QStringList sections;
    if (const QStringList vocabulary = normalizedDeduped(vocabularyTerms); !vocabulary.isEmpty()) {
        sections.append(vocabulary.join(QStringLiteral(", ")));
    }
    QStringList contextPieces;
    // This order is the order in the prompt, so nearby text is the first to be cut.
    for (const auto* piece : {&applicationName, &windowTitle, &selectedText, &nearbyText}) {
        if (piece->has_value()) {
            contextPieces.append(**piece);
        }
    }
    if (const QStringList context = normalizedDeduped(contextPieces); !context.isEmpty()) {
        sections.append(context.join(QStringLiteral(". ")));
    }
    const QString prompt = sections.join(QStringLiteral(". "));
    if (prompt.isEmpty()) {
        return std::nullopt;
    }
    return truncatedToBudget(prompt, characterBudget);
}

} // namespace velmora::InitialPromptBuilder
