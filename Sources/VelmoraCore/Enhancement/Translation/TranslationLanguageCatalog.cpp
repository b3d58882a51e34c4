/*
 * Holds the fixed table of languages and turns a code into a readable name by searching it. The
 * translation prompt and the planner's error text both take their language names from
 * displayName(), so a change to an entry here shows in both.
 */
#include "TranslationLanguageCatalog.h"

#include "VelmoraCore/Support/UnicodeTextSupport.h"

#include <algorithm>

namespace velmora::TranslationLanguageCatalog {

const QList<Language>& supportedLanguages() {
    // Built on the first call and kept until the program ends, so callers may hold the returned
    // reference.
    static const QList<Language> languages{
        {QStringLiteral("en"), QStringLiteral("English")},
        {QStringLiteral("es"), QStringLiteral("Spanish")},
        {QStringLiteral("fr"), QStringLiteral("French")},
        {QStringLiteral("de"), QStringLiteral("German")},
        {QStringLiteral("it"), QStringLiteral("Italian")},
        {QStringLiteral("pt"), QStringLiteral("Portuguese")},
        {QStringLiteral("nl"), QStringLiteral("Dutch")},
        {QStringLiteral("ja"), QStringLiteral("Japanese")},
        {QStringLiteral("ko"), QStringLiteral("Korean")},
        {QStringLiteral("zh"), QStringLiteral("Chinese")},
        {QStringLiteral("ar"), QStringLiteral("Arabic")},
        {QStringLiteral("ru"), QStringLiteral("Russian")},
        {QStringLiteral("tr"), QStringLiteral("Turkish")},
        {QStringLiteral("pl"), QStringLiteral("Polish")},
        {QStringLiteral("sv"), QStringLiteral("Swedish")},
        {QStringLiteral("da"), QStringLiteral("Danish")},
        {QStringLiteral("no"), QStringLiteral("Norwegian")},
        {QStringLiteral("fi"), QStringLiteral("Finnish")},
        {QStringLiteral("hi"), QStringLiteral("Hindi")},
        {QStringLiteral("uk"), QStringLiteral("Ukrainian")},
    };
    return languages;
}

QString displayName(const QString& code) {
    // Table codes are lower case, so the input must be lowered to match: "DE" becomes "de" and
    // gives "German". A regional code such as "pt-BR" matches no entry and comes back as "PT-BR".
    const QString lowered = UnicodeTextSupport::lowercased(code);
    const QList<Language>& languages = supportedLanguages();
    const auto found =
        std::find_if(languages.cbegin(), languages.cend(),
                     [&lowered](const Language& language) { return language.code == lowered; });
    return found == languages.cend() ? UnicodeTextSupport::uppercased(code) : found->name;
}

} // namespace velmora::TranslationLanguageCatalog
