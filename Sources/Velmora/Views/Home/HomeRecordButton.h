#pragma once

#include "Velmora/Design/VLInteractiveButton.h"
#include "VelmoraCore/Presentation/CaptureActivity.h"
#include "VelmoraCore/Presentation/Home/MainWindowRecordButtonPresentation.h"

namespace velmora {

class VLAnimationDriver;

// The large record button of the Dictation home: the phase's symbol, title
// and subtitle across the card, and the hotkey in a chip while nothing is
// under way. While idle it breathes, swelling gently to 1.012 of its size
// and back, from the moment it is first shown (never with reduced motion).
// Its name is the title and its tooltip the help text.
class HomeRecordButton : public VLInteractiveButton {
    Q_OBJECT

public:
    static constexpr double breathingScale = 1.012;

    HomeRecordButton(bool reduceMotion, ContinuousClock& clock, QWidget* parent = nullptr);
    ~HomeRecordButton() override;

    void setContent(CaptureActivity activity,
                    const MainWindowRecordButtonPresentation& presentation,
                    const QString& hotkeyDisplay);

    const MainWindowRecordButtonPresentation& presentation() const { return presentation_; }
    bool showsHotkeyChip() const;
    const QString& hotkeyDisplay() const { return hotkeyDisplay_; }
    bool isBreathing() const { return isBreathing_; }
    // The scale the breathing draws the button at now.
    double breathingScaleNow() const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintContent(QPainter& painter) override;
    void showEvent(QShowEvent* event) override;

private:
    bool breathes() const;
    void applyBreathing();

    const bool reduceMotion_;
    VLAnimationDriver* breathing_;
    CaptureActivity activity_ = CaptureActivity::idle;
    MainWindowRecordButtonPresentation presentation_;
    QString hotkeyDisplay_;
    bool isBreathing_ = false;
};

} // namespace velmora
