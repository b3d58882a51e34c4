/*
 * Cuts a text to a number of lines and lets QLabel draw the result. The whole text stays in
 * fullText_, and relayout() derives the shown text from it. laidOutWidth_ and measuredWidth_
 * remember the widths already handled, so a change of text, font or line limit has to go through
 * invalidate(), which resets both.
 */
#include "VLTruncatedText.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace velmora {

namespace {

std::unique_ptr<QTextLayout> layOut(const QString& text, const QFont& font, int width) {
    auto layout = std::make_unique<QTextLayout>(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout->setTextOption(option);
    layout->beginLayout();
    for (QTextLine line = layout->createLine(); line.isValid(); line = layout->createLine()) {
        // The width decides where this line ends, so it has to be set before the next line is
        // created.
        line.setLineWidth(std::max(1, width));
    }
    layout->endLayout();
    return layout;
}

} // namespace

VLTruncatedText::VLTruncatedText(const QFont& font, const QColor& color, int lineLimit,
                                 QWidget* parent)
    : QLabel(parent), lineLimit_(std::max(1, lineLimit)) {
    setFont(font);
    setTextFormat(Qt::PlainText);
    setWordWrap(true);
    setAlignment(Qt::AlignLeading | Qt::AlignTop);
    // The width hint is ignored, so a long text does not widen its layout.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    setColor(color);
}

void VLTruncatedText::setFullText(const QString& text) {
    if (text == fullText_ && !text.isEmpty()) {
        return;
    }
    fullText_ = text;
    setAccessibleName(text);
    invalidate();
}

void VLTruncatedText::setLineLimit(int lines) {
    lineLimit_ = std::max(1, lines);
    invalidate();
}

void VLTruncatedText::setColor(const QColor& color) {
    QPalette palette = this->palette();
    palette.setColor(QPalette::WindowText, color);
    palette.setColor(QPalette::Text, color);
    setPalette(palette);
}

QString VLTruncatedText::truncated(const QString& text, const QFont& font, int width, int lines) {
    const std::unique_ptr<QTextLayout> layout = layOut(text, font, width);
    if (layout->lineCount() <= lines) {
        return text;
    }
    const QTextLine last = layout->lineAt(lines - 1);
    const QString kept = text.left(last.textStart());
    const QString rest = text.mid(last.textStart()).simplified();
    const QFontMetrics metrics(font);
    QString tail = metrics.elidedText(rest, Qt::ElideRight, std::max(1, width));
    // elidedText() adds no ellipsis to a string that fits, as can happen once simplified() has
    // removed spaces.
    if (!tail.endsWith(QChar(0x2026))) {
        tail += QChar(0x2026);
    }
    return kept + tail;
}

int VLTruncatedText::lineCount(const QString& text, const QFont& font, int width) {
    return layOut(text, font, width)->lineCount();
}

int VLTruncatedText::heightForWidth(int width) const {
    const int inner = width - contentsMargins().left() - contentsMargins().right();
    if (inner != measuredWidth_) {
        // Counts the lines of the full text, not of the shown one, so the result does not depend
        // on the last cut. Five lines under a limit of 3 count as 3, and the height is never less
        // than one line.
        measuredLines_ = std::clamp(lineCount(fullText_, font(), inner), 1, lineLimit_);
        measuredWidth_ = inner;
    }
    return QFontMetrics(font()).lineSpacing() * measuredLines_ + contentsMargins().top() +
           contentsMargins().bottom();
}

QSize VLTruncatedText::sizeHint() const {
    return {QLabel::sizeHint().width(), heightForWidth(std::max(width(), 1))};
}

QSize VLTruncatedText::minimumSizeHint() const {
    return {0, QFontMetrics(font()).lineSpacing()};
}

void VLTruncatedText::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    relayout();
}

void VLTruncatedText::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange) {
        invalidate();
    }
}

void VLTruncatedText::invalidate() {
    laidOutWidth_ = -1;
    measuredWidth_ = -1;
    relayout();
}

void VLTruncatedText::relayout() {
    const int inner = contentsRect().width();
    if (inner == laidOutWidth_) {
        return;
    }
    // Stored before setText() and updateGeometry(), so a resize they lead to at the same width
    // stops at the check above.
    laidOutWidth_ = inner;
    const QString shown = truncated(fullText_, font(), inner, lineLimit_);
    if (shown != text()) {
        setText(shown);
    }
    // The tooltip offers the full text only while the label shows a shortened one.
    setToolTip(shown == fullText_ ? QString() : fullText_);
    updateGeometry();
}

} // namespace velmora
