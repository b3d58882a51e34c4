#include "StatBadge.h"

#include "VLColor.h"
#include "VLFont.h"
#include "VLSpacing.h"
#include "VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>

namespace velmora {

StatBadge::StatBadge(QString label, QString value, QWidget* parent)
    : QWidget(parent), label_(std::move(label)), value_(std::move(value)) {
    setAccessibleName(accessibleText(label_, value_));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void StatBadge::setValue(const QString& value) {
    if (value == value_) {
        return;
    }
    value_ = value;
    setAccessibleName(accessibleText(label_, value_));
    updateGeometry();
    update();
}

QFont StatBadge::valueFont() {
    return VLFont::font(VLTypeSize::headline, QFont::DemiBold, VLFont::Design::rounded);
}

QFont StatBadge::labelFont() {
    return VLFont::font(VLTypeSize::caption);
}

QString StatBadge::accessibleText(const QString& label, const QString& value) {
    return label + QStringLiteral(": ") + value;
}

QSize StatBadge::sizeHint() const {
    const QFontMetricsF valueMetrics(valueFont());
    const QFontMetricsF labelMetrics(labelFont());
    const double width =
        std::max(valueMetrics.horizontalAdvance(value_), labelMetrics.horizontalAdvance(label_));
    const double height = valueMetrics.height() + VLSpacing::hairline + labelMetrics.height();
    return QSize(qCeil(width), qCeil(height));
}

void StatBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::TextAntialiasing);
    const QFontMetricsF valueMetrics(valueFont());
    const QFontMetricsF labelMetrics(labelFont());
    const double contentHeight =
        valueMetrics.height() + VLSpacing::hairline + labelMetrics.height();
    const double top = (height() - contentHeight) / 2;
    painter.setFont(valueFont());
    painter.setPen(VLColor::textPrimary());
    painter.drawText(QRectF(0, top, width(), valueMetrics.height()), Qt::AlignCenter, value_);
    painter.setFont(labelFont());
    painter.setPen(VLColor::textTertiary());
    painter.drawText(QRectF(0, top + valueMetrics.height() + VLSpacing::hairline, width(),
                            labelMetrics.height()),
                     Qt::AlignCenter, label_);
}

} // namespace velmora
