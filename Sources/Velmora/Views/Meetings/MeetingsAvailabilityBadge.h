#pragma once

#include <QColor>
#include <QString>
#include <QWidget>

namespace velmora {

// A short status in small semibold type of its tint, on a capsule of the
// same tint at low opacity.
class MeetingsAvailabilityBadge : public QWidget {
    Q_OBJECT

public:
    static constexpr double fillOpacity = 0.12;

    MeetingsAvailabilityBadge(QString title, QColor tint, QWidget* parent = nullptr);

    const QString& title() const { return title_; }
    const QColor& tint() const { return tint_; }
    void setContent(const QString& title, const QColor& tint);

    static QFont titleFont();

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString title_;
    QColor tint_;
};

} // namespace velmora
