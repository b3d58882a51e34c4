#pragma once

#include "VelmoraCore/Text/Insertion/AccessibilityContextSnapshot.h"

namespace velmora {

// Something that reads where the user is working. Never fails: whatever
// cannot be read is absent.
class AccessibilityContextSourcing {
public:
    AccessibilityContextSourcing() = default;
    virtual ~AccessibilityContextSourcing() = default;
    AccessibilityContextSourcing(const AccessibilityContextSourcing&) = delete;
    AccessibilityContextSourcing& operator=(const AccessibilityContextSourcing&) = delete;

    virtual AccessibilityContextSnapshot snapshot() = 0;
};

} // namespace velmora
