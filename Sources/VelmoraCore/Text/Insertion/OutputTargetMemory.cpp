#include "OutputTargetMemory.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Support/NonBlankText.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextProvider.h"

namespace velmora {
namespace {

// An application other than this program, known by a non-blank identifier
// or name (a process number alone names no application to come back to).
bool isExternalApplication(const TextInsertionTargetSnapshot& snapshot) {
    return (nonBlankText(snapshot.bundleIdentifier) || nonBlankText(snapshot.applicationName)) &&
           !snapshot.matches(AppBranding::bundleIdentifier);
}

} // namespace

OutputTargetMemory::OutputTargetMemory(const AccessibilityContextProvider& contextProvider)
    : contextProvider_(contextProvider) {}

void OutputTargetMemory::rememberExternalOutputTarget(
    const std::optional<FrontmostAppContext>& context) {
    const TextInsertionTargetSnapshot snapshot =
        TextInsertionTargetSnapshot::fromFrontmostApp(context);
    if (isExternalApplication(snapshot)) {
        rememberedExternalOutputTarget_ = snapshot;
    }
}

OutputTargetMemory::Target OutputTargetMemory::captureRecordingOutputTarget() {
    const AccessibilityContextCapture capture = contextProvider_.captureContext();
    const TextInsertionTargetSnapshot snapshot =
        TextInsertionTargetSnapshot::fromFrontmostApp(capture.frontmostApp);
    if (isExternalApplication(snapshot)) {
        rememberedExternalOutputTarget_ = snapshot;
        return snapshot;
    }
    // This program in front (its popover, its main window): the text is for
    // the application that was in front before.
    if (snapshot.matches(AppBranding::bundleIdentifier)) {
        return rememberedExternalOutputTarget_;
    }
    // The desktop could not say which application has the focus: the target
    // is unknown, which is neither another application nor the one last
    // named (the text goes to the focused window, with the unknown
    // application's chord).
    if (snapshot.isUnnamed()) {
        return snapshot;
    }
    return std::nullopt;
}

} // namespace velmora
