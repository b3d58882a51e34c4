#pragma once

#include <QString>
#include <QWidget>

namespace velmora {

// A compact capsule naming one part of the finished setup: a small symbol
// and its label, side by side in the brand colour on a faint brand fill.
// The label is shown verbatim.
class FeaturePill : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.05;

    FeaturePill(QString icon, QString label, QWidget* parent = nullptr);

    const QString& icon() const { return icon_; }
    const QString& label() const { return label_; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    const QString icon_;
    const QString label_;
};

} // namespace velmora
