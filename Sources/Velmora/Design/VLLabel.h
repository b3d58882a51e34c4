#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

namespace velmora {

// A text in one of the design system's fonts and token colours. An elided
// label keeps to one line, asks for no more room than an ellipsis and cuts
// what does not fit, so a long name never widens its window.
class VLLabel : public QLabel {
    Q_OBJECT

public:
    VLLabel(const QString& text, const QFont& font, const QColor& color, QWidget* parent = nullptr);

    QColor color() const;
    void setColor(const QColor& color);

    bool isElided() const { return elided_; }
    void setElided(bool elided);
    // The text as drawn at the label's width: cut with an ellipsis when elided
    // and too long, else the whole text.
    QString displayedText() const;

    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool elided_ = false;
};

} // namespace velmora
