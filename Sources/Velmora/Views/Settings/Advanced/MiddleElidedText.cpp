/*
 * Keeps the whole value in fullText_ and gives QLabel a shortened copy. Setting the value or
 * resizing the label leads to relayout(), which cuts the copy for the current width and then fixes
 * the minimum height to match.
 */
#include "MiddleElidedText.h"

#include "Velmora/Design/VLTruncatedText.h"

#include <QFontMetrics>

#include <algorithm>

namespace velmora {

namespace {

const QChar ellipsis(0x2026);

QString keepEnds(const QString& text, qsizetype kept) {
    // An odd count favours the start: 5 kept characters give 3 from the head and 2 from the tail.
    const qsizetype head = (kept + 1) / 2;
    return text.left(head) + ellipsis + text.right(kept - head);
}

} // namespace

MiddleElidedText::MiddleElidedText(const QFont& font, const QColor& color, int lineLimit,
                                   QWidget* parent)
    : QLabel(parent), lineLimit_(std::max(1, lineLimit)) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // Ignoring the width hint is what keeps a long value from widening its window.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setTextInteractionFlags(Qt::TextSelectableByMouse | Qt::TextSelectableByKeyboard);
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

void MiddleElidedText::setFullText(const QString& text) {
    // An empty text goes on even when unchanged, because fullText_ also starts out empty.
    if (text == fullText_ && !text.isEmpty()) {
        return;
    }
    fullText_ = text;
    setAccessibleName(text);
    setToolTip(text);
    relayout();
}

QString MiddleElidedText::elided(const QString& text, const QFont& font, int width, int lines) {
    const int lineWidth = std::max(1, width);
    if (VLTruncatedText::lineCount(text, font, lineWidth) <= lines) {
        return text;
    }
    // The most characters kept around the ellipsis that still fit.
    qsizetype fits = 0;
    // Binary search: the whole text is already known not to fit, so tooMany starts there. With 10
    // characters it tries 5; if that fits, 7; if that fails, 6. When nothing more fits, the
    // ellipsis stands alone.
    qsizetype tooMany = text.size();
    while (tooMany - fits > 1) {
        const qsizetype kept = fits + (tooMany - fits) / 2;
        if (VLTruncatedText::lineCount(keepEnds(text, kept), font, lineWidth) <= lines) {
            fits = kept;
        } else {
            tooMany = kept;
        }
    }
    return keepEnds(text, fits);
}

int MiddleElidedText::heightForWidth(int width) const {
    const int inner = width - contentsMargins().left() - contentsMargins().right();
    // Counted on the full value, not the shown copy; an empty value still takes one line.
    const int lines = std::clamp(VLTruncatedText::lineCount(fullText_, font(), std::max(1, inner)),
                                 1, lineLimit_);
    return QFontMetrics(font()).lineSpacing() * lines + contentsMargins().top() +
           contentsMargins().bottom();
}

QSize MiddleElidedText::sizeHint() const {
    return {QLabel::sizeHint().width(), heightForWidth(std::max(width(), 1))};
}

QSize MiddleElidedText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).lineSpacing()};
}

void MiddleElidedText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void MiddleElidedText::relayout() {
    // Cut afresh from fullText_, so widening the label brings characters back.
    const QString shown = elided(fullText_, font(), contentsRect().width(), lineLimit_);
    if (shown != text()) {
        setText(shown);
    }
    // The lines it takes at the width it was given, so a wrapped value is
    // never cut at the bottom.
    setMinimumHeight(heightForWidth(width()));
    updateGeometry();
}

} // namespace velmora
