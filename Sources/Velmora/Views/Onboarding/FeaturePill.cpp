/*
 * Paints a symbol and a label side by side inside a filled capsule and sizes the widget to fit
 * them. sizeHint() adds up the same constants and font that paintEvent() later takes off again, so
 * both must change together. Icon and label are fixed at construction, so the size never has to be
 * recomputed for new content.
 */
#include "FeaturePill.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetricsF>
#include <QPainter>
#include <QPainterPath>
#include <QtMath>

namespace velmora {
namespace {

constexpr int symbolSize = VLTypeSize::tag;
constexpr int horizontalPadding = VLSpacing::small;
constexpr int verticalPadding = VLSpacing::xSmall;
constexpr int spacing = VLSpacing::xSmall;

// Shared by measuring and painting; a different font in either place would make the label too wide
// or too narrow for its pill.
QFont labelFont() {
    return VLFont::font(VLTypeSize::caption);
}

} // namespace

FeaturePill::FeaturePill(QString icon, QString label, QWidget* parent)
    : QWidget(parent), icon_(std::move(icon)), label_(std::move(label)) {
    // Reads the member because the parameter has already been moved from.
    setAccessibleName(label_);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

QSize FeaturePill::sizeHint() const {
    const QFontMetricsF metrics(labelFont());
    const double width = symbolSize + spacing + metrics.horizontalAdvance(label_);
    const double height = std::max<double>(metrics.height(), symbolSize);
    // The content is rounded up before the padding is added, so a label advance of 52.3 gets the
    // missing 0.7 as slack on its right.
    return {qCeil(width) + 2 * horizontalPadding, qCeil(height) + 2 * verticalPadding};
}

void FeaturePill::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    const double radius = VLRadius::capsule(bounds);
    capsule.addRoundedRect(bounds, radius, radius);
    painter.fillPath(capsule, VLColor::withOpacity(VLColor::primary(), fillOpacity));

    const QRectF content =
        bounds.adjusted(horizontalPadding, verticalPadding, -horizontalPadding, -verticalPadding);
    const QPixmap symbol =
        SymbolIcon::pixmap(icon_, VLColor::primary(), symbolSize, devicePixelRatioF());
    painter.drawPixmap(QPointF(content.left(), content.center().y() - symbolSize / 2.0), symbol);
    const double x = content.left() + symbolSize + spacing;
    painter.setFont(labelFont());
    painter.setPen(VLColor::primary());
    // The label gets what is left after symbol and gap. Without Qt::TextShowMnemonic an ampersand
    // in it is drawn as it stands.
    painter.drawText(QRectF(x, content.top(), content.right() - x, content.height()),
                     Qt::AlignLeft | Qt::AlignVCenter, label_);
}

} // namespace velmora
