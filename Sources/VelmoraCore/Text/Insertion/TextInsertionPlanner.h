#pragma once

#include "VelmoraCore/Text/Insertion/TextInsertionPlan.h"
#include "VelmoraCore/Text/Insertion/TextInsertionTargetSnapshot.h"

#include <QString>

#include <optional>

namespace velmora::TextInsertionPlanner {

// Decides, from the settings and the situation at delivery, whether a text
// is pasted, only copied (and why) or nothing is done. Pure.
//
// Empty text: nothing. Auto-paste off, a desktop that offers no way to type
// into other applications (no XTest, no virtual keyboard, no portal: there is
// nothing to enable, so the reason is the missing road), or a frontmost
// application that is not the target: a copy with that reason.
// Otherwise a paste, keeping currentClipboard to restore only when
// restoreClipboardAfterPaste is set.
TextInsertionPlan plan(const QString& text, bool autoPasteEnabled, bool submitAfterInsert,
                       bool canTypeIntoOtherApps, const std::optional<QString>& currentClipboard,
                       bool restoreClipboardAfterPaste,
                       const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                       const std::optional<TextInsertionTargetSnapshot>& currentTarget,
                       const std::optional<QString>& ownBundleIdentifier);

// A paste may go ahead: there is a remembered target with some identity, and
// the frontmost application is that target or this program itself. The
// check applies only where both are named: a target the desktop could not
// name (an unnamed snapshot, see TextInsertionTargetSnapshot::isUnnamed) is
// not another application, so the text goes to the focused window, unless
// the remembered target is unnamed and this program is in front (its window
// is no target). A frontmost application that is absent altogether still
// takes nothing.
bool shouldPasteIntoInsertionTarget(
    const std::optional<TextInsertionTargetSnapshot>& originalTarget,
    const std::optional<TextInsertionTargetSnapshot>& currentTarget,
    const std::optional<QString>& ownBundleIdentifier);

// Both targets name the same application: by identifier when both have a
// non-blank one, else by non-blank name. Process identifiers play no part.
bool shouldPasteIntoCurrentTarget(const std::optional<TextInsertionTargetSnapshot>& originalTarget,
                                  const std::optional<TextInsertionTargetSnapshot>& currentTarget);

} // namespace velmora::TextInsertionPlanner
