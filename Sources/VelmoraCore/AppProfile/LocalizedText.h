#pragma once

#include <QString>

#include <mutex>

namespace velmora {

// An interface text whose English source is also its translation key. The
// translation is looked up once, on the first read from any thread, and kept
// for the rest of the process: a language change applies after a restart.
class LocalizedText {
public:
    // Both strings must outlive the object (string literals).
    LocalizedText(const char* context, const char* sourceText);

    LocalizedText(const LocalizedText&) = delete;
    LocalizedText& operator=(const LocalizedText&) = delete;

    // The translation for the current locale, or the English source text
    // when there is none.
    const QString& text() const;

private:
    const char* context_;
    const char* sourceText_;
    mutable std::once_flag lookedUp_;
    mutable QString text_;
};

} // namespace velmora
