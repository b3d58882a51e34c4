#pragma once

#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QAbstractButton>
#include <QColor>

namespace velmora {

// The chip of one settings tab in the Setup workspace: the tab's symbol
// and title on a capsule, filled with the brand colour and dark text while
// its tab is selected, on the surface with light text otherwise. The title
// is its tooltip and accessible name; assistive technologies also read
// "Selected" or "Not selected". Clicking only reports the click: the owner
// decides the selection.
class SetupTabChip : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int horizontalPadding = 12;
    static constexpr int verticalPadding = 8;
    static constexpr int iconSpacing = 4;
    static inline const QString selectedValue = QStringLiteral("Selected");
    static inline const QString notSelectedValue = QStringLiteral("Not selected");

    explicit SetupTabChip(SettingsWindowTab tab, QWidget* parent = nullptr);

    SettingsWindowTab tab() const { return tab_; }
    bool isSelected() const { return selected_; }
    void setSelected(bool selected);
    // What assistive technologies read as the chip's value.
    QString accessibleValue() const;

    QColor backgroundColor() const;
    QColor foregroundColor() const;
    QColor borderColor() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QFont labelFont() const;

    const SettingsWindowTab tab_;
    bool selected_ = false;
};

} // namespace velmora
