#pragma once

#include "VelmoraCore/Presentation/Readiness/ReadinessDiagnosticItem.h"

#include <QWidget>

#include <functional>

class QPushButton;

namespace velmora {

class VLIconTile;
class VLLabel;

// One row of the diagnostics page: the item's symbol on a tile of its tone,
// its title over its explanation, and at the trailing edge (at least 112
// wide) its value in the tone colour over the action button, which is
// there only when the item names both an action and where it leads.
class ReadinessDiagnosticRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int trailingMinimumWidth = 112;

    // onAction runs with the destination of the item shown at the press.
    explicit ReadinessDiagnosticRow(
        std::function<void(const ReadinessDiagnosticDestination&)> onAction,
        QWidget* parent = nullptr);

    void setItem(const ReadinessDiagnosticItem& item);
    const ReadinessDiagnosticItem& item() const { return item_; }

    VLIconTile& tile() const { return *tile_; }
    VLLabel& titleLabel() const { return *title_; }
    VLLabel& detailLabel() const { return *detail_; }
    VLLabel& valueLabel() const { return *value_; }
    QPushButton& actionButton() const { return *action_; }
    QWidget& trailingColumn() const { return *trailing_; }

private:
    const std::function<void(const ReadinessDiagnosticDestination&)> onAction_;
    ReadinessDiagnosticItem item_;
    VLIconTile* tile_;
    VLLabel* title_;
    VLLabel* detail_;
    QWidget* trailing_;
    VLLabel* value_;
    QPushButton* action_;
};

} // namespace velmora
