#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace velmora {

// Cards side by side in as many equal columns as the width allows (at
// least one), each column at least `minimumColumnWidth` wide, `spacing`
// apart and between rows. The cards of a row are as tall as its tallest
// card. The width decides the columns, so the cards never hold the width
// and none is cut at the right edge: one that does not fit starts the next
// row.
class VLCardGrid : public QWidget {
    Q_OBJECT

public:
    VLCardGrid(int minimumColumnWidth, int spacing, QWidget* parent = nullptr);

    // The columns of at least `minimumColumnWidth`, `spacing` apart, that
    // fit `width`.
    static int columnCount(int width, int minimumColumnWidth, int spacing);
    int columns() const { return columns_; }
    int minimumColumnWidth() const { return minimumColumnWidth_; }

    // Places the card after the previous one.
    void addCard(QWidget* card);
    const QList<QWidget*>& cards() const { return cards_; }

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    const int minimumColumnWidth_;
    const int spacing_;
    QList<QWidget*> cards_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 1;
};

} // namespace velmora
