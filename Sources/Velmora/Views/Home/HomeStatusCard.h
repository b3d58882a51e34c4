#pragma once

#include "VelmoraCore/Presentation/Home/MainWindowHomeStatusItem.h"

#include <QWidget>

namespace velmora {

class HomeSymbolTile;
class VLLabel;

// One readiness card of the Dictation home: the item's icon on a tile of
// its tone, the title over the value (one line, cut at the end). Lit while
// the pointer is over it; read out as one element, "<title>: <value>".
class HomeStatusCard : public QWidget {
    Q_OBJECT

public:
    explicit HomeStatusCard(QWidget* parent = nullptr);

    void setItem(const MainWindowHomeStatusItem& item);
    const MainWindowHomeStatusItem& item() const { return item_; }
    bool isHovered() const { return hovered_; }
    const VLLabel& valueLabel() const { return *value_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    MainWindowHomeStatusItem item_;
    HomeSymbolTile* tile_;
    VLLabel* title_;
    VLLabel* value_;
    bool hovered_ = false;
};

} // namespace velmora
