/*
 * Renders the captured context as a text block to append to a prompt, with one labelled line per
 * usable field in a fixed order under a single heading.
 */
#include "AIContext.h"

#include <QStringList>

namespace velmora {
namespace {

void appendLineIfNonEmpty(QStringList& lines, const char* label,
                          const std::optional<QString>& value) {
    if (value && !value->isEmpty()) {
        lines.append(QLatin1String(label) + *value);
    }
}

} // namespace

QString AIContext::contextPrompt() const {
    QStringList lines;
    if (applicationName) {
        lines.append(QStringLiteral("Active application: ") + *applicationName);
    }
    appendLineIfNonEmpty(lines, "Bundle identifier: ", bundleIdentifier);
    appendLineIfNonEmpty(lines, "Window title: ", windowTitle);
    appendLineIfNonEmpty(lines, "Selected text: ", selectedText);
    appendLineIfNonEmpty(lines, "Focused text nearby: ", nearbyText);
    appendLineIfNonEmpty(lines, "Recent clipboard: ", clipboardContent);
    // Returning nothing here keeps a heading without lines out of the prompt, so callers can
    // append the result unconditionally.
    if (lines.isEmpty()) {
        return {};
    }
    return QStringLiteral("\n\nContext:\n") + lines.join(QLatin1Char('\n'));
}

} // namespace velmora
