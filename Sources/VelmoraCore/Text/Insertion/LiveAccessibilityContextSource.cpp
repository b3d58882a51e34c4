/*
 * Reads the desktop once per snapshot, from the cheapest certainty to the most detailed: trust,
 * active window, application identity, then the texts. It stops early when there is no window or
 * no trust, so the later reads are not made at all. Texts pass through sanitize, which turns blank
 * ones into absent ones; the fallbacks and the comparison of nearby text with the selection rely
 * on that.
 */
#include "LiveAccessibilityContextSource.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Apps/ApplicationIdentity.h"
#include "VelmoraCore/Support/NonBlankText.h"
#include "VelmoraCore/Support/UnicodeTextSupport.h"
#include "VelmoraCore/System/Apps/DesktopEntryNames.h"

#include <QCoreApplication>
#include <QLoggingCategory>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(contextLog, "com.dantrel.AccessibilityContext")

} // namespace

LiveAccessibilityContextSource::LiveAccessibilityContextSource(
    std::shared_ptr<AccessibilityContextSystem> system, std::optional<qint32> ownProcessIdentifier)
    : system_(std::move(system))
    , ownProcessIdentifier_(
          ownProcessIdentifier.value_or(static_cast<qint32>(QCoreApplication::applicationPid()))) {}

AccessibilityContextSnapshot LiveAccessibilityContextSource::snapshot() {
    const bool trusted = system_->isAccessibilityTrusted();
    const std::optional<ActiveWindowInfo> window = system_->activeWindow();
    if (!window) {
        qCInfo(contextLog, "No frontmost application available for context capture");
        return {trusted, std::nullopt, std::nullopt, std::nullopt, std::nullopt};
    }
    FrontmostAppContext application = applicationContext(*window);
    // Without trust the identity is still given, but neither the title nor any text, even though
    // the window info is at hand.
    if (!trusted) {
        return {false, std::move(application), std::nullopt, std::nullopt, std::nullopt};
    }
    const std::optional<FocusedElementContent> element = focusedElement(*window);
    std::optional<QString> selectedText =
        sanitize(element ? element->selectedText : std::nullopt, textLimit);
    // A blank selection in the element has become none by now, so it too falls back to the
    // system's selection.
    if (!selectedText) {
        selectedText = sanitize(system_->selectedText(), textLimit);
    }
    // Compares against the selection, so it has to come before the selection is moved into the
    // result.
    std::optional<QString> nearby = nearbyText(element, selectedText);
    return {true, std::move(application), sanitize(window->title, textLimit),
            std::move(selectedText), std::move(nearby)};
}

FrontmostAppContext
LiveAccessibilityContextSource::applicationContext(const ActiveWindowInfo& window) const {
    std::optional<QString> identifier =
        ApplicationIdentity::identifier(window, ownProcessIdentifier_);
    // A window whose process is unknown never equals the own process and takes the general path
    // below.
    if (window.processIdentifier == ownProcessIdentifier_) {
        return {window.processIdentifier, std::move(identifier), AppBranding::displayName,
                std::nullopt};
    }
    // The name is chosen in steps: the name found for the desktop entry, else the window class,
    // else the bare entry id. With an entry that yields no name and a blank class, the id itself
    // becomes the name; with none of them the name stays absent.
    const std::optional<QString> desktopEntryId = nonBlankText(window.desktopEntryId);
    std::optional<QString> name =
        desktopEntryId ? DesktopEntryNames::applicationName(*desktopEntryId) : std::nullopt;
    if (!name) {
        name = nonBlankText(window.windowClass);
    }
    if (!name) {
        name = desktopEntryId;
    }
    return {window.processIdentifier, std::move(identifier), std::move(name), std::nullopt};
}

// The element is looked up by process, so a window without a known process has none.
std::optional<FocusedElementContent>
LiveAccessibilityContextSource::focusedElement(const ActiveWindowInfo& window) const {
    // This program's own accessibility tree is served by the thread that is
    // waiting here: asking it would only run into the time limit.
    if (!window.processIdentifier || *window.processIdentifier == ownProcessIdentifier_) {
        return std::nullopt;
    }
    return system_->focusedElement(*window.processIdentifier);
}

// Trims first, so outer white space does not use up the limit. With limit 500, a text of 510
// characters becomes its first 500 plus three dots, which come on top of the limit; one of exactly
// 500 stays whole.
std::optional<QString> LiveAccessibilityContextSource::sanitize(const std::optional<QString>& text,
                                                                qsizetype limit) {
    if (!text) {
        return std::nullopt;
    }
    const QString trimmed = text->trimmed();
    if (trimmed.isEmpty()) {
        return std::nullopt;
    }
    if (UnicodeTextSupport::graphemeCount(trimmed) <= limit) {
        return trimmed;
    }
    return UnicodeTextSupport::graphemePrefix(trimmed, limit).toString() + QStringLiteral("...");
}

std::optional<QString>
LiveAccessibilityContextSource::nearbyText(const std::optional<FocusedElementContent>& element,
                                           const std::optional<QString>& excluding) {
    if (!element) {
        return std::nullopt;
    }
    std::optional<QString> value = sanitize(element->text, textLimit);
    // Both sides were trimmed and cut with the same limit, so two long texts that were both cut
    // and share their first 500 characters count as equal, and the nearby text is dropped.
    if (value && excluding && *value == *excluding) {
        return std::nullopt;
    }
    return value;
}

} // namespace velmora
