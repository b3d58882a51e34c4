#pragma once

#include "VelmoraCore/Presentation/CaptureActivity.h"
#include "VelmoraCore/Presentation/MenuBarRecordControlPresentation.h"
#include "VelmoraCore/Presentation/Readiness/WorkspaceReadiness.h"

#include <QString>
#include <QStringList>

#include <optional>

// The texts and size of the menu-bar popover.
namespace velmora::MenuBarPresentationSupport {

// "Open App", "Audio Devices", "Settings", "Quit".
QStringList footerActions();

MenuBarRecordControlPresentation recordControl(CaptureActivity activity,
                                               const std::optional<QString>& processingStage);
// The capture's status while one is under way, else the readiness in a few
// words.
QString compactStatus(const WorkspaceReadiness& readiness, CaptureActivity activity);
// The readiness detail when not ready, the upgrade sentence when ready with
// optional permissions missing, none when fully ready. The hotkey does not
// change the text.
std::optional<QString> compactDetail(const WorkspaceReadiness& readiness,
                                     const QString& hotkeyDisplay);
// 136 points, 80 more for the attention banner, 100 more for the last
// transcription.
double popoverHeight(const WorkspaceReadiness& readiness, bool hasRecentTranscription);

} // namespace velmora::MenuBarPresentationSupport
