/*
 * Builds the start-up section's footer from a fixed sentence and an optional footnote supplied by
 * the entry-point policy.
 */
#include "GeneralStartupPresentationSupport.h"

#include "VelmoraCore/AppProfile/AppBranding.h"

namespace velmora::GeneralStartupPresentationSupport {

QString footer(const AppEntryPointPolicy& policy) {
    QString text = QStringLiteral("Control how ") + AppBranding::displayName +
                   QStringLiteral(" appears when your computer starts up.");
    if (const std::optional<QString> footnote = policy.settingsFootnote()) {
        // The space is added only with a footnote, so the bare sentence has no trailing blank.
        text += u' ' + *footnote;
    }
    return text;
}

} // namespace velmora::GeneralStartupPresentationSupport
