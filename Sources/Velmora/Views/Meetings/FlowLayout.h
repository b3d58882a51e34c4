#pragma once

#include <QLayout>
#include <QList>
#include <QPoint>
#include <QSize>

#include <optional>

namespace velmora {

// Places its items left to right in rows, starting a new row when the next
// item would pass the width, like words in a paragraph. The spacing is both
// the gap between neighbours and between rows. Items keep their ideal size;
// rows are top-aligned; the first item of a row never moves down, so an
// item wider than the layout overflows it. A separator (a "·" between two
// values) is only drawn between neighbours on one row: one that would begin
// or end a row, or end the items, takes no room and is not drawn, and the
// value after it moves to the next row with it. Nothing is kept between
// passes.
class FlowLayout : public QLayout {
    Q_OBJECT

public:
    // One pass: the size the items need and the top-left corner of each.
    struct Result {
        QSize size;
        QList<QPoint> positions;
        // The separators left out of this pass, by index.
        QList<qsizetype> droppedSeparators;

        bool operator==(const Result&) const = default;
    };

    explicit FlowLayout(int spacing, QWidget* parent = nullptr);
    ~FlowLayout() override;

    // The placement of items of these ideal sizes within `maxWidth`; none
    // means an open width, which keeps every item in one row.
    static Result arrange(const QList<QSize>& sizes, std::optional<int> maxWidth, int spacing,
                          const QList<bool>& separators = {});

    // Adds `widget` as a separator between the items before and after it.
    void addSeparator(QWidget* widget);

    int spacing() const override { return spacing_; }
    void setSpacing(int spacing) override { spacing_ = spacing; }

    void addItem(QLayoutItem* item) override;
    int count() const override { return static_cast<int>(items_.size()); }
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // Everything in one row.
    QSize sizeHint() const override;
    // As wide as the widest item, so none is cut at the narrowest.
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

private:
    QList<QLayoutItem*> visibleItems() const;
    QList<QSize> idealSizes(const QList<QLayoutItem*>& items) const;
    QList<bool> separatorFlags(const QList<QLayoutItem*>& items) const;
    Result arrangeItems(const QList<QLayoutItem*>& items, std::optional<int> maxWidth) const;
    QSize withMargins(const QSize& size) const;

    int spacing_;
    QList<QLayoutItem*> items_;
    QList<const QLayoutItem*> separators_;
};

} // namespace velmora
