#pragma once

#include <QList>
#include <QString>

// The transcription languages the settings offer, with their flags.
namespace velmora::WhisperLanguageCatalog {

struct Language {
    QString code{};
    QString name{};

    bool operator==(const Language&) const = default;
};

// 21 languages; the first, "auto", stands for automatic detection.
const QList<Language>& languages();

// The flag of a language code, ignoring case; the globe for "auto" and for
// any code not in the list.
QString flag(const QString& code);

} // namespace velmora::WhisperLanguageCatalog
