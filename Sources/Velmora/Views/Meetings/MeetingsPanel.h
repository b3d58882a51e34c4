#pragma once

#include <QWidget>

namespace velmora {

// The translucent panel the meetings components sit on: the elevated
// surface at half opacity, in a rounded rectangle. The padding is the
// widget's contents margins, so a layout set on the panel keeps inside it.
class MeetingsPanel : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.5;

    MeetingsPanel(int padding, double radius, QWidget* parent = nullptr);

    int padding() const { return padding_; }
    double radius() const { return radius_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const int padding_;
    const double radius_;
};

} // namespace velmora
