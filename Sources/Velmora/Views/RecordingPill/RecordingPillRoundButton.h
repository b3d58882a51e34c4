#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QString>

namespace velmora {

// A round control of the pill: a 24 × 24 circle in a tinted fill with a
// small symbol on it; it shrinks slightly while pressed.
class RecordingPillRoundButton final : public QAbstractButton {
    Q_OBJECT

public:
    RecordingPillRoundButton(QString symbol, QColor fill, QColor symbolColor, const QString& label,
                             QWidget* parent = nullptr);

    QSize sizeHint() const override { return {24, 24}; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString symbol_;
    QColor fill_;
    QColor symbolColor_;
};

} // namespace velmora
