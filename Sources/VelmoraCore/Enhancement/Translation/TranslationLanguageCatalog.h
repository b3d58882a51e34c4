#pragma once

#include <QList>
#include <QString>

// The target languages the interface offers for translation and output.
namespace velmora::TranslationLanguageCatalog {

struct Language {
    QString code;
    QString name;

    bool operator==(const Language&) const = default;
};

// The twenty languages, English first.
const QList<Language>& supportedLanguages();

// The name of the language with code, compared in lower case (not trimmed);
// a code outside the catalogue comes back upper-cased ("xx" gives "XX").
QString displayName(const QString& code);

} // namespace velmora::TranslationLanguageCatalog
