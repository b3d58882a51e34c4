#pragma once

#include <QColor>
#include <QWidget>

namespace velmora {

// The pill's still 6 × 6 state dot.
class RecordingPillStateDot final : public QWidget {
    Q_OBJECT

public:
    explicit RecordingPillStateDot(QColor color, QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QColor color_;
};

} // namespace velmora
