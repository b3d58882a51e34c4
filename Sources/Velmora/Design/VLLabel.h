#pragma once

#include <QColor>
#include <QFont>
#include <QLabel>

#include <array>
#include <optional>

namespace velmora {

// A text in one of the design system's fonts and token colours. An elided
// label keeps to one line, asks for no more room than an ellipsis and cuts
// what does not fit, so a long name never widens its window. Its colour
// holds whatever palette it is handed afterwards: the style sheet puts back
// the palette a widget had when first polished whenever the look is applied
// anew, which would otherwise bring back an older colour.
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
    // Remembers the last few heights of a wrapped text: a layout asks for
    // the same widths several times in one pass, and a long text is laid out
    // anew on every question otherwise.
    int heightForWidth(int width) const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    // What a wrapped height depends on besides the width.
    struct HeightInputs {
        QString text;
        QFont font;
        QMargins contentsMargins;
        int margin = 0;
        int indent = 0;
        bool operator==(const HeightInputs&) const = default;
    };
    struct KnownHeight {
        int width = 0;
        int height = 0;
    };

    void applyColor();

    QColor color_;
    bool elided_ = false;
    mutable std::optional<HeightInputs> heightInputs_;
    mutable std::array<std::optional<KnownHeight>, 4> knownHeights_;
    mutable std::size_t nextKnownHeight_ = 0;
};

} // namespace velmora
