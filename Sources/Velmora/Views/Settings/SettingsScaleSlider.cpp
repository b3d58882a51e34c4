/*
 * Runs an integer slider over a stored double, with scale_ converting both ways. A move writes the
 * position's value through the binding and then calls refresh(), which reads the store again and
 * sets the slider, the readout and the accessible description from it.
 */
#include "SettingsScaleSlider.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QSignalBlocker>
#include <QSlider>

#include <utility>

namespace velmora {

SettingsScaleSlider::SettingsScaleSlider(const QString& accessibleName, SettingsSliderScale scale,
                                         SettingsBinding<double> value, Format format,
                                         Layout layout, QWidget* parent)
    : QWidget(parent), scale_(scale), value_(std::move(value)), format_(std::move(format)) {
    auto* line = new QHBoxLayout(this);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);

    slider_ = new QSlider(Qt::Horizontal, this);
    slider_->setObjectName(QStringLiteral("scaleSlider"));
    slider_->setAccessibleName(accessibleName);
    slider_->setFixedWidth(layout.sliderWidth);
    // Arrow keys, page keys and clicks on the groove each move by a single position.
    slider_->setSingleStep(1);
    slider_->setPageStep(1);
    {
        // Setting the range may move the slider; nothing is written.
        const QSignalBlocker blocker(slider_);
        slider_->setRange(scale_.minimumPosition, scale_.maximumPosition);
    }
    line->addWidget(slider_, 0, Qt::AlignVCenter);

    readout_ = new VLLabel(
        QString(), VLFont::font(VLTypeSize::body, QFont::Normal, VLFont::Design::monospaced),
        VLColor::textSecondary(), this);
    readout_->setObjectName(QStringLiteral("scaleReadout"));
    // A fixed width keeps the line from shifting as the text grows or shrinks.
    readout_->setFixedWidth(layout.readoutWidth);
    readout_->setAlignment(Qt::AlignTrailing | Qt::AlignVCenter);
    line->addWidget(readout_, 0, Qt::AlignVCenter);

    refresh();
    connect(slider_, &QSlider::valueChanged, this, [this](int position) {
        if (value_.set) {
            value_.set(scale_.value(position));
        }
        // Reads back instead of showing the value just sent, so if set stores something else, the
        // control shows what was stored.
        refresh();
    });
}

void SettingsScaleSlider::refresh() {
    const double current = value_.get ? value_.get() : 0.0;
    const QString shown = format_ ? format_(current) : QString::number(current);
    {
        // Without this, a stored 0.73 on a scale of tenths would be overwritten with 0.7 merely by
        // being shown.
        const QSignalBlocker blocker(slider_);
        slider_->setValue(scale_.position(current));
    }
    // Gives assistive technologies the formatted value, as the slider's own value is only a
    // position.
    slider_->setAccessibleDescription(shown);
    readout_->setText(shown);
}

} // namespace velmora
