#pragma once

#include <QList>
#include <QWidget>

class QGridLayout;

namespace velmora {

// The voice-quality cards side by side in as many columns, 260 to 400
// wide and 12 apart, as the width allows (at least one), and 12 between
// rows.
class ProfileCardGrid final : public QWidget {
    Q_OBJECT

public:
    static constexpr int minimumColumnWidth = 260;
    static constexpr int maximumColumnWidth = 400;
    static constexpr int spacing = 12;

    explicit ProfileCardGrid(QWidget* parent = nullptr);

    // The columns that fit `width`.
    static int columnCount(int width);
    int columns() const { return columns_; }

    // Places the card after the previous one.
    void addCard(QWidget* card);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void arrange(int columns);

    QList<QWidget*> cards_;
    QGridLayout* grid_ = nullptr;
    int columns_ = 1;
};

} // namespace velmora
