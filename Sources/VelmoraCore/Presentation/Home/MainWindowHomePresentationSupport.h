#pragma once

#include "VelmoraCore/Engines/Selection/TranscriptionBackend.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Permissions/PermissionSummary.h"
#include "VelmoraCore/Presentation/CaptureActivity.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomeStatusItem.h"
#include "VelmoraCore/Presentation/Home/MainWindowRecordButtonPresentation.h"

#include <QList>
#include <QString>

#include <optional>

// The words, symbols and tones of the Dictation home, from the state handed
// in: the record button, the four readiness cards, the mode guide's
// descriptions and the line under the active mode. Pure: nothing is read
// from settings or services.
namespace velmora::MainWindowHomePresentationSupport {

// Decided by the recording phase; only the idle subtitle depends on whether
// the global hotkey can be heard. No hotkey display where the desktop must
// bind the hotkey first (the compositor's own binding): the subtitle points
// to the Shortcuts page.
MainWindowRecordButtonPresentation
recordButtonPresentation(CaptureActivity recordingState, bool inputMonitoringGranted,
                         const std::optional<QString>& hotkeyDisplay);

// The idle subtitle where the compositor must bind the hotkey first.
inline const QString bindHotkeyInCompositorSubtitle =
    QStringLiteral("Or bind the hotkey in your compositor: Setup \u2192 Shortcuts.");

// Microphone, Paste, Hotkey and Engine, in that order. A permission counts
// only when granted.
QList<MainWindowHomeStatusItem>
readinessItems(const PermissionSummary& permissionSummary, const QString& hotkeyDisplay,
               TranscriptionBackend selectedBackend,
               const std::optional<QString>& activeOrDownloadedModelName, bool hasUsableLocalModel);

// What a mode does, in a few words; built-in modes are recognised by their
// identifier only.
QString modeGuideDescription(const TranscriptionMode& mode);

// "AI-enhanced • Built-in • → French • Live preview", each part only where it
// applies.
QString activeModeContextDescription(const TranscriptionMode& activeMode, bool streamingEnabled,
                                     TranscriptionBackend selectedBackend);

} // namespace velmora::MainWindowHomePresentationSupport
