#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace velmora {

// A text of a few wrapped lines that ends in an ellipsis at the end of its
// last allowed line when it is longer. It asks for the height of the lines
// it shows at its width and never widens its window; the whole text stays
// available to assistive technology and as the tooltip.
class VLTruncatedText : public QLabel {
    Q_OBJECT

public:
    VLTruncatedText(const QFont& font, const QColor& color, int lineLimit,
                    QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    void setFullText(const QString& text);
    int lineLimit() const { return lineLimit_; }
    void setLineLimit(int lines);
    void setColor(const QColor& color);

    // `text` laid out at `width` in `font`, cut after `lines` lines with an
    // ellipsis at the end of the last one; the whole text when it fits.
    static QString truncated(const QString& text, const QFont& font, int width, int lines);
    // The number of lines `text` takes at `width`.
    static int lineCount(const QString& text, const QFont& font, int width);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // Lays the text out again at the current width, unless neither the
    // width nor what is laid out changed.
    void relayout();
    // The text, its line limit or its font changed.
    void invalidate();

    QString fullText_;
    int lineLimit_;
    // The inner width of the last layout, and the last height asked for:
    // layouts ask for it several times at one width.
    int laidOutWidth_ = -1;
    mutable int measuredWidth_ = -1;
    mutable int measuredLines_ = 0;
};

} // namespace velmora
