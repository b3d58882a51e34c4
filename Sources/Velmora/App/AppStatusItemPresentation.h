#pragma once

#include "VelmoraCore/Dictation/RecordingState.h"

#include <QColor>
#include <QString>

#include <optional>

namespace velmora {

// What the tray icon shows for a recording state: the symbol, its tint (none
// takes the panel's own colour) and the tooltip.
struct AppStatusItemPresentation {
    QString symbolName;
    std::optional<QColor> tint;
    QString toolTip;

    bool operator==(const AppStatusItemPresentation&) const = default;

    // The tray icon's symbol and size when it is created.
    static inline const QString defaultSymbolName = QStringLiteral("waveform.circle");
    static constexpr int symbolPointSize = 13;

    // "Click to open Dantrel popover. Alt+Space to record.", naming the
    // recording hotkey that is set.
    static QString accessibilityHelp(const QString& hotkeyDisplay);

    // activeModeName names the mode in the idle and active tooltips;
    // hotkeyDisplay the recording hotkey in the idle one.
    static AppStatusItemPresentation forState(const RecordingState& state,
                                              const QString& activeModeName,
                                              const QString& hotkeyDisplay);
};

} // namespace velmora
