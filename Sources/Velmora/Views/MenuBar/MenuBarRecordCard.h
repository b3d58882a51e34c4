#pragma once

#include "VelmoraCore/Presentation/MenuBarRecordControlPresentation.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QAbstractButton>
#include <QColor>

namespace velmora {

class MenuBarModePicker;
class MenuBarPulseDot;
class ModeManager;
class VLAnimationDriver;
class VLLabel;
class VLScaleEffect;

// The popover's large record button: a round symbol in the accent colour,
// the title, and under it either the state's detail or the mode picker with
// the recording hotkey; a pulsing red dot while recording. A rounded card
// that lightens and swells slightly under the pointer and is outlined in
// its accent.
class MenuBarRecordCard final : public QAbstractButton {
    Q_OBJECT

public:
    static constexpr int iconSide = 36;
    static constexpr double hoveredScale = 1.01;

    MenuBarRecordCard(ModeManager& modes, bool reduceMotion, ContinuousClock& clock,
                      QWidget* parent = nullptr);

    void setContent(const MenuBarRecordControlPresentation& presentation, const QColor& accent,
                    bool recording, const QString& hotkey);

    const QColor& accent() const { return accent_; }
    const QString& symbolName() const { return symbolName_; }
    bool isHovered() const { return hovered_; }
    QColor fillColor() const;
    // The scale the whole card is drawn at now.
    double scale() const;

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    QWidget* iconSlot_;
    VLLabel* title_;
    VLLabel* detail_;
    MenuBarModePicker* modePicker_;
    VLLabel* hotkey_;
    MenuBarPulseDot* pulseDot_;
    VLAnimationDriver* hoverScale_;
    VLScaleEffect* scaleEffect_;
    QColor accent_;
    QString symbolName_;
    bool hovered_ = false;
};

} // namespace velmora
