#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QWidget>

#include <memory>

namespace velmora {

class VLFrameTicker;

// A small indeterminate progress indicator: an arc turning once a second,
// timed by the clock while it is shown.
class RecordingPillSpinner final : public QWidget {
    Q_OBJECT

public:
    // `scale` shrinks the small control size (16 px) about its centre.
    RecordingPillSpinner(double scale, QColor tint, ContinuousClock& clock,
                         QWidget* parent = nullptr);
    ~RecordingPillSpinner() override;

    double rotationDegrees() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const QColor tint_;
    ContinuousClock& clock_;
    std::unique_ptr<VLFrameTicker> ticker_;
};

} // namespace velmora
