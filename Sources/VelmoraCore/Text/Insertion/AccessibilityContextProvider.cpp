/*
 * Shapes one raw snapshot of the source into the capture callers see, giving out less the less is
 * known: no application, then no trust, then the full context.
 */
#include "AccessibilityContextProvider.h"

#include "VelmoraCore/Support/Composition/RootInstance.h"

#include <utility>

namespace velmora {

AccessibilityContextProvider& AccessibilityContextProvider::shared() {
    return RootInstance<AccessibilityContextProvider>::installed("AccessibilityContextProvider");
}

AccessibilityContextProvider::AccessibilityContextProvider(
    std::shared_ptr<AccessibilityContextSourcing> source)
    : source_(std::move(source)) {}

AccessibilityContextCapture AccessibilityContextProvider::captureContext() const {
    AccessibilityContextSnapshot snapshot = source_->snapshot();
    if (!snapshot.frontmostApp) {
        // Without an application the texts have nothing to belong to, so only the trust flag is
        // passed on.
        return {std::nullopt, std::nullopt, std::nullopt, snapshot.accessibilityTrusted};
    }
    if (!snapshot.accessibilityTrusted) {
        return {std::move(snapshot.frontmostApp), std::nullopt, std::nullopt, false};
    }
    std::optional<QString> nearbyText = std::move(snapshot.nearbyText);
    // Must run before the selection is moved out below. When both are absent they compare equal
    // and the reset changes nothing.
    if (nearbyText == snapshot.selectedText) {
        nearbyText.reset();
    }
    return {snapshot.frontmostApp->withWindowTitle(std::move(snapshot.windowTitle)),
            std::move(snapshot.selectedText), std::move(nearbyText), true};
}

} // namespace velmora
