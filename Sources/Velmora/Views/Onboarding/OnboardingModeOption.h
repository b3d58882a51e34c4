#pragma once

#include "Velmora/Design/VLInteractiveButton.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"

#include <QString>

#include <functional>

class QLabel;

namespace velmora {

class VLIconTile;
class VLLabel;

// One selectable mode card of onboarding's modes step: the mode's symbol
// on a tile, its name (with "Recommended" where given) over a description,
// and a check circle at the trailing edge. Selected, the symbol, name and
// check take the brand colour on a faint brand fill with a brand outline.
// Pressing it runs onSelect; the step decides the selection.
class OnboardingModeOption : public VLInteractiveButton {
    Q_OBJECT

public:
    static constexpr double selectedFillOpacity = 0.05;
    static constexpr double selectedOutlineOpacity = 0.25;

    OnboardingModeOption(const TranscriptionMode& mode, const QString& description,
                         bool recommended, bool isSelected, std::function<void()> onSelect,
                         QWidget* parent, ContinuousClock& clock);

    bool isSelected() const { return isSelected_; }
    void setSelected(bool selected);
    // The brand colour when selected, else the tertiary text colour.
    QColor accentColor() const;
    const QString& checkSymbol() const { return checkSymbol_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;

protected:
    void paintContent(QPainter& painter) override;

private:
    void render();

    bool isSelected_;
    const std::function<void()> onSelect_;
    VLIconTile* icon_;
    VLLabel* name_;
    QLabel* check_;
    QString checkSymbol_;
};

} // namespace velmora
