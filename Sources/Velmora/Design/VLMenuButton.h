#pragma once

#include <QToolButton>

namespace velmora {

// A bordered button that opens its menu at once ("Export…",
// "Retranscribe…"), framed like the bordered push buttons beside it: its
// title and a small caret after it, both on the text's line, in the
// button's text colour. The style's own indicator, a triangle tucked into
// the bottom corner under the text, is not drawn.
class VLMenuButton : public QToolButton {
    Q_OBJECT

public:
    // The caret's side and its distance from the title.
    static constexpr int caretSide = 9;
    static constexpr int caretGap = 4;

    explicit VLMenuButton(const QString& title, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // Where the caret is drawn, in the button's coordinates.
    QRect caretRect() const;
    // Where the title is drawn, in the button's coordinates.
    QRect titleRect() const;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    // The title and the caret side by side, centred in the button.
    int contentWidth() const;
    int contentLeft() const;
};

} // namespace velmora
