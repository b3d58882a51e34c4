#pragma once

#include "VelmoraCore/Contracts/Insertion/AccessibilityContextSystem.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextSourcing.h"

#include <QString>
#include <QtGlobal>

#include <memory>
#include <optional>

namespace velmora {

// Reads where the user is working from the desktop: the active window names
// the application (its desktop entry or window class, and its process); the
// window title, the focused element's text and selection come from the
// window system and the accessibility interface, the selection falling back
// to the desktop's primary selection. Every text read from another
// application is trimmed and bounded to textLimit user-perceived
// characters.
class LiveAccessibilityContextSource final : public AccessibilityContextSourcing {
public:
    static constexpr qsizetype textLimit = 500;

    // Over the desktop's system (the composition root hands in the Linux
    // one). ownProcessIdentifier: the process whose windows are this
    // program's own (this process when none).
    explicit LiveAccessibilityContextSource(std::shared_ptr<AccessibilityContextSystem> system,
                                            std::optional<qint32> ownProcessIdentifier = {});

    AccessibilityContextSnapshot snapshot() override;

    // The application that owns a window. This program's own windows carry
    // its own identifier and name.
    FrontmostAppContext applicationContext(const ActiveWindowInfo& window) const;

private:
    static std::optional<QString> sanitize(const std::optional<QString>& text, qsizetype limit);
    static std::optional<QString> nearbyText(const std::optional<FocusedElementContent>& element,
                                             const std::optional<QString>& excluding);
    std::optional<FocusedElementContent> focusedElement(const ActiveWindowInfo& window) const;

    const std::shared_ptr<AccessibilityContextSystem> system_;
    const qint32 ownProcessIdentifier_;
};

} // namespace velmora
