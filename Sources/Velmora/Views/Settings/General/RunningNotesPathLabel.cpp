/*
 * Keeps the whole path apart from the shortened text on display, and shortens it anew whenever the
 * path or the size changes.
 */
#include "RunningNotesPathLabel.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLTypeSize.h"

namespace velmora {

RunningNotesPathLabel::RunningNotesPathLabel(QWidget* parent) : QLabel(parent) {
    setFont(VLFont::font(VLTypeSize::caption, QFont::Medium, VLFont::Design::monospaced));
    QPalette colors = palette();
    colors.setColor(QPalette::WindowText, VLColor::textSecondary());
    setPalette(colors);
    setTextInteractionFlags(Qt::TextSelectableByMouse);
    setTextFormat(Qt::PlainText);
    // Ignoring the width hint keeps a long path from widening the page around it.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
}

void RunningNotesPathLabel::setPath(const QString& path) {
    path_ = path;
    setToolTip(path);
    setAccessibleName(path);
    elide();
}

// The width does not depend on the text, so the current path does not set how narrow the label may
// become.
QSize RunningNotesPathLabel::minimumSizeHint() const {
    return {fontMetrics().horizontalAdvance(QStringLiteral("\u2026")),
            QLabel::minimumSizeHint().height()};
}

void RunningNotesPathLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    elide();
}

void RunningNotesPathLabel::elide() {
    // Cuts path_ and not the current text, so widening the label brings hidden characters back.
    setText(fontMetrics().elidedText(path_, Qt::ElideMiddle, contentsRect().width()));
}

} // namespace velmora
