#pragma once

#include "VelmoraCore/Presentation/Navigation/SettingsWindowTab.h"

#include <QList>
#include <QWidget>

namespace velmora {

class SetupTabChip;

// The row of tab chips at the top of the Setup workspace, one per settings
// tab in order, wrapping onto further rows when narrow, on a faint rounded
// panel. It reports which chip was clicked; the workspace decides.
class SetupSectionPicker : public QWidget {
    Q_OBJECT

public:
    static constexpr int spacing = 8;
    static constexpr int inset = 4;
    static constexpr double cornerRadius = 18;
    static constexpr double fillOpacity = 0.12;

    explicit SetupSectionPicker(QWidget* parent = nullptr);

    const QList<SetupTabChip*>& chips() const { return chips_; }
    SetupTabChip* chip(SettingsWindowTab tab) const;
    void setSelectedTab(SettingsWindowTab tab);

Q_SIGNALS:
    void chipClicked(velmora::SettingsWindowTab tab);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QList<SetupTabChip*> chips_;
};

} // namespace velmora
