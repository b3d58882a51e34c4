#pragma once

#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextSourcing.h"

#include <memory>

namespace velmora {

// Captures where the user is working: the frontmost application, its focused
// window's title, the selected text and the focused field's text. Never
// prompts for anything: without access the capture simply carries less.
//
// Called on the main thread. Every read the live source makes of another
// application has a short time limit, so a hung application costs a
// fraction of a second, never the dictation.
class AccessibilityContextProvider {
public:
    // The program's provider over the live desktop source.
    static AccessibilityContextProvider& shared();

    explicit AccessibilityContextProvider(std::shared_ptr<AccessibilityContextSourcing> source);

    // One snapshot of the source, shaped for callers: without trust only the
    // application's identity; with it the window title joins the
    // application, and a focused text equal to the selection is dropped.
    AccessibilityContextCapture captureContext() const;

private:
    const std::shared_ptr<AccessibilityContextSourcing> source_;
};

} // namespace velmora
