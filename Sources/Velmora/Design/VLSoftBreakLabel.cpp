/*
 * Switches a label between its text with line breaks and the same text as one paragraph, depending
 * on the width. Measuring and resizing both start from fullText_, because text() may already have
 * lost its breaks, and both take off the same margins, so the measured height fits the text shown.
 */
#include "VLSoftBreakLabel.h"

#include <QFontMetrics>
#include <QResizeEvent>

#include <limits>

namespace velmora {

VLSoftBreakLabel::VLSoftBreakLabel(const QString& text, const QFont& font, const QColor& color,
                                   QWidget* parent)
    : VLLabel(text, font, color, parent), fullText_(text) {
    setWordWrap(true);
}

QString VLSoftBreakLabel::arranged(const QString& text, const QFont& font, int width) {
    const QFontMetrics metrics(font);
    const QStringList lines = text.split(u'\n');
    for (const QString& line : lines) {
        // One line that is too wide drops all the breaks, not just its own: "ab\ncd" becomes "ab
        // cd" as soon as either half is wider than `width`.
        if (metrics.horizontalAdvance(line) > width) {
            return lines.join(u' ');
        }
    }
    return text;
}

int VLSoftBreakLabel::heightForWidth(int width) const {
    const QMargins margins = contentsMargins();
    const int extra = margins.left() + margins.right() + 2 * margin();
    const int textWidth = std::max(1, width - extra);
    // Half the largest int leaves the height practically unlimited without bringing the
    // rectangle's bottom edge near overflow.
    const QRect bounds = fontMetrics().boundingRect(
        QRect(0, 0, textWidth, std::numeric_limits<int>::max() / 2),
        static_cast<int>(alignment()) | Qt::TextWordWrap, arranged(fullText_, font(), textWidth));
    return bounds.height() + margins.top() + margins.bottom() + 2 * margin();
}

void VLSoftBreakLabel::resizeEvent(QResizeEvent* event) {
    const QMargins margins = contentsMargins();
    const int textWidth = event->size().width() - margins.left() - margins.right() - 2 * margin();
    const QString shown = arranged(fullText_, font(), textWidth);
    if (shown != text()) {
        setText(shown);
    }
    VLLabel::resizeEvent(event);
}

} // namespace velmora
