#pragma once

#include "VelmoraCore/Text/Insertion/AccessibilityContextSourcing.h"

namespace velmora::test {

// Where the user works, as the test sets it: the application in front, its
// field's text and selection. Typing into other windows is allowed unless
// the test says otherwise.
class ScriptedContextSource final : public AccessibilityContextSourcing {
public:
    AccessibilityContextSnapshot current;

    ScriptedContextSource() { current.accessibilityTrusted = true; }

    AccessibilityContextSnapshot snapshot() override { return current; }
};

} // namespace velmora::test
