#pragma once

#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"

#include <QWidget>

class QLabel;

namespace velmora {

class VLLabel;

// One mode in the sidebar of the modes page: its symbol (the brand colour
// for built-in modes, the accent for custom ones) in a frame 18 wide, its
// name on one line cut at the end, and the sparkles marker for a mode that
// rewrites text with a language model. Assistive technologies hear one
// description of the whole row. Selection, menus and dragging belong to the
// list around it.
class ModeRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int iconFrameWidth = 18;
    static constexpr int titleSpacing = 4;

    explicit ModeRow(const TranscriptionMode& mode, QWidget* parent = nullptr);

    const TranscriptionMode& mode() const { return mode_; }
    // Shows `mode` in place of the one shown.
    void setMode(const TranscriptionMode& mode);

    // "<name> mode, built-in" or "<name> mode, custom", followed by
    // ", AI enhanced" for a mode with language-model processing.
    static QString accessibleLabel(const TranscriptionMode& mode);

    QLabel& iconLabel() const { return *icon_; }
    VLLabel& nameLabel() const { return *name_; }
    QLabel& aiMarker() const { return *aiMarker_; }

private:
    void display(const TranscriptionMode& mode);

    TranscriptionMode mode_;
    QLabel* icon_;
    VLLabel* name_;
    QLabel* aiMarker_;
};

} // namespace velmora
