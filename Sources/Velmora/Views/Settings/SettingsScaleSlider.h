#pragma once

#include "SettingsBinding.h"
#include "VelmoraCore/Settings/Speech/SettingsSliderScale.h"

#include <QWidget>

#include <functional>

class QSlider;

namespace velmora {

class VLLabel;

// An integer slider over a decimal setting, followed by a readout of the
// stored value. The slider stands at the position nearest the stored value
// and the readout shows the value itself, so a value off the slider's grid
// or outside its range is shown as it is and never rewritten: only a move
// by the user writes, and it writes the value of its position.
class SettingsScaleSlider : public QWidget {
    Q_OBJECT

public:
    using Format = std::function<QString(double)>;

    struct Layout {
        int sliderWidth = 160;
        int readoutWidth = 44;
    };

    SettingsScaleSlider(const QString& accessibleName, SettingsSliderScale scale,
                        SettingsBinding<double> value, Format format, Layout layout,
                        QWidget* parent = nullptr);

    QSlider& slider() const { return *slider_; }
    VLLabel& readout() const { return *readout_; }

    // Reads the stored value again, after it changed elsewhere.
    void refresh();

private:
    const SettingsSliderScale scale_;
    const SettingsBinding<double> value_;
    const Format format_;
    QSlider* slider_;
    VLLabel* readout_;
};

} // namespace velmora
