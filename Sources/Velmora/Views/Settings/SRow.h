#pragma once

#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QColor>
#include <QWidget>

class QLayout;

namespace velmora {

class VLAnimationDriver;

// One full-width row of a settings section. While the pointer is anywhere
// over it (its insets included) a rounded fill of the surface colour at
// half opacity fades in with the quick spring, and fades out on leaving.
// Each row follows the pointer on its own.
class SRow : public QWidget {
    Q_OBJECT

public:
    static constexpr int verticalInset = 8;
    static constexpr int horizontalInset = 4;
    static constexpr double cornerRadius = 6;
    static constexpr double hoverOpacity = 0.5;

    // The row takes `content` (a widget, or a layout it puts on itself) and
    // widens it to its whole width.
    explicit SRow(QWidget* content, QWidget* parent, ContinuousClock& clock);
    explicit SRow(QLayout* content, QWidget* parent, ContinuousClock& clock);
    ~SRow() override;

    bool isHovered() const { return hovered_; }
    // How far the highlight has faded in now: 0 clear, 1 fully shown.
    double highlight() const;
    // The fill drawn behind the content now.
    QColor fillColor() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    SRow(QWidget* parent, ContinuousClock& clock);
    void setHovered(bool hovered);

    VLAnimationDriver* driver_;
    bool hovered_ = false;
};

} // namespace velmora
