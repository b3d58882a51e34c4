#pragma once

#include <QString>
#include <QStringList>

#include <optional>

namespace velmora {

struct AIContext;

// What the settings and mode editors tell the user about the context that
// language-model requests carry.
namespace AIContextPrivacyDisclosure {

// Shown under the AI section of the settings.
inline const QString globalFooter =
    QStringLiteral("When you use a cloud AI provider, any selected text, active app details, or "
                   "clipboard context enabled by a mode may be sent to that provider.");

// The data categories of meeting summaries and entity extraction.
inline const QStringList meetingContentCategories = {QStringLiteral("meeting transcript text"),
                                                     QStringLiteral("meeting summary context")};

// The footer of a mode that reads context: which context the mode sends, or
// none when it reads none.
std::optional<QString> modeFooter(bool useSelectedText, bool useApplicationContext,
                                  bool useClipboardContext);

// The data categories a language-model request with this context carries:
// "transcript text" always, then one category per kind of context present.
QStringList aiEnhancementCategories(const AIContext& context);

} // namespace AIContextPrivacyDisclosure
} // namespace velmora
