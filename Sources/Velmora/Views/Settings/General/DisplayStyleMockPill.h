#pragma once

#include "VelmoraCore/Preferences/RecordingDisplayStyle.h"

#include <QRectF>
#include <QSizeF>

class QPainter;

namespace velmora {

// A still miniature of the recording display in one style, drawn for the
// style's card: the floating panel (a capsule with the mode, the waveform,
// the time and the pause and stop buttons) centred in the preview, or the
// notch strip (microphone, time, waveform and stop under a flat top edge)
// at the preview's top. Both are the real display's size scaled down: 0.6
// for the panel, 0.55 for the notch strip.
struct DisplayStyleMockPill {
    static constexpr double panelScale = 0.6;
    static constexpr double notchScale = 0.55;

    RecordingDisplayStyle style = RecordingDisplayStyle::panel;
    bool isSelected = false;

    // 187.2 × 24 for the panel, 176 × 23.1 for the notch strip.
    QSizeF size() const;
    // Where the miniature sits in a preview area.
    QRectF frame(const QRectF& previewArea) const;
    void paint(QPainter& painter, const QRectF& previewArea) const;

private:
    void paintPanel(QPainter& painter, const QRectF& pill) const;
    void paintNotch(QPainter& painter, const QRectF& pill) const;
};

} // namespace velmora
