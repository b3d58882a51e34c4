#pragma once

#include "VelmoraCore/Text/Insertion/FrontmostAppContext.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <optional>

namespace velmora {

class AccessibilityContextProvider;

// Where dictated text goes: the last application other than this program
// seen in front (never this program's own windows), the target captured
// when a recording starts, and the target the last transcription was
// delivered to, for inserting it again. Main thread only.
class OutputTargetMemory final {
public:
    using Target = std::optional<TextInsertionTargetSnapshot>;

    explicit OutputTargetMemory(const AccessibilityContextProvider& contextProvider);

    // Remembers the application seen in front, unless it is this program or
    // unidentifiable.
    void rememberExternalOutputTarget(const std::optional<FrontmostAppContext>& context);
    // The application in front when it is another one (also remembered);
    // the remembered one when this program is in front; an unnamed target
    // when the desktop cannot say which application has the focus (never
    // the remembered one: the text is for whatever has the focus); none
    // when the application in front is known by nothing but a process
    // number or blank names.
    Target captureRecordingOutputTarget();

    // The other application last seen in front.
    const Target& rememberedExternalOutputTarget() const { return rememberedExternalOutputTarget_; }
    // The target of the recording under way.
    Target& recordingOutputTarget() { return recordingOutputTarget_; }
    const Target& recordingOutputTarget() const { return recordingOutputTarget_; }
    // The target the last transcription went to; none once another text
    // was published.
    Target& lastTranscriptionOutputTarget() { return lastTranscriptionOutputTarget_; }
    const Target& lastTranscriptionOutputTarget() const { return lastTranscriptionOutputTarget_; }

private:
    const AccessibilityContextProvider& contextProvider_;
    Target rememberedExternalOutputTarget_;
    Target recordingOutputTarget_;
    Target lastTranscriptionOutputTarget_;
};

} // namespace velmora
