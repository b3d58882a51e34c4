#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>
#include <QString>

namespace velmora {

// A long value such as a path on at most a few lines, wrapped anywhere;
// when it needs more, characters are cut from its middle and an ellipsis
// stands in their place, so both its start and its end stay readable. It
// can be selected and copied, never widens its window, and the whole value
// is its tooltip and accessible name.
class MiddleElidedText : public QLabel {
    Q_OBJECT

public:
    MiddleElidedText(const QFont& font, const QColor& color, int lineLimit,
                     QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    void setFullText(const QString& text);
    int lineLimit() const { return lineLimit_; }

    // `text` as shown at `width` in `font` within `lines` lines: whole when
    // it fits, else its start and end around an ellipsis, as much of both as
    // fits.
    static QString elided(const QString& text, const QFont& font, int width, int lines);

    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void relayout();

    QString fullText_;
    const int lineLimit_;
};

} // namespace velmora
