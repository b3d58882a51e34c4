/*
 * Shows either a chord or the recording prompt on a plate it paints itself. Both setters store
 * their value and go through labelChanged(), which brings the text, the size and the painting back
 * in line with label().
 */
#include "ShortcutKeyButton.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

ShortcutKeyButton::ShortcutKeyButton(QWidget* parent, ContinuousClock& clock)
    : VLInteractiveButton(parent, clock) {
    setFont(VLFont::font(VLTypeSize::headline, QFont::Normal, VLFont::Design::monospaced));
    setAutoDefault(false);
    // Tab reaches the button, but a click does not move the keyboard focus to it.
    setFocusPolicy(Qt::TabFocus);
    VLPointerStyle::apply(*this);
}

void ShortcutKeyButton::setChordText(const QString& chord) {
    // An unchanged chord costs no new layout or repaint.
    if (chord == chordText_) {
        return;
    }
    chordText_ = chord;
    labelChanged();
}

void ShortcutKeyButton::setRecording(bool recording) {
    if (recording == recording_) {
        return;
    }
    recording_ = recording;
    labelChanged();
}

void ShortcutKeyButton::labelChanged() {
    // The button's own text is what assistive technologies read.
    setText(label());
    // The size hint follows the label, so the layout must ask again when a chord gives way to the
    // longer prompt.
    updateGeometry();
    update();
}

QColor ShortcutKeyButton::backgroundColor() const {
    // One step above the card the field sits on, so the plate reads as a
    // button.
    return recording_ ? VLColor::withOpacity(VLColor::primary(), recordingOpacity)
                      : VLColor::surfaceRaised();
}

// Measures the current label: text 70 wide and 16 high gives 94 by 24 with the padding.
QSize ShortcutKeyButton::sizeHint() const {
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(label()) + 2 * horizontalPadding,
            metrics.height() + 2 * verticalPadding};
}

void ShortcutKeyButton::paintContent(QPainter& painter) {
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath plate;
    plate.addRoundedRect(QRectF(rect()), cornerRadius, cornerRadius);
    painter.fillPath(plate, backgroundColor());
    painter.setFont(font());
    painter.setPen(VLColor::textPrimary());
    painter.drawText(rect(), Qt::AlignCenter, label());
}

} // namespace velmora
