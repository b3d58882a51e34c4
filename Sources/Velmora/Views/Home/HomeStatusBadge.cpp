/*
 * Draws a small capsule with a coloured dot and a label, sized to fit its text. setPresentation
 * stores the new status and asks for both a new layout and a repaint. sizeHint and paintEvent then
 * work from that stored value, using the same font and the same spacings, so a change to one has
 * to be mirrored in the other.
 */
#include "HomeStatusBadge.h"

#include "HomeToneColor.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

constexpr int dotSide = VLSpacing::small;

QFont labelFont() {
    return VLFont::font(VLTypeSize::caption);
}

} // namespace

HomeStatusBadge::HomeStatusBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("appStatusBadge"));
    setToolTip(QStringLiteral("Current status"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

void HomeStatusBadge::setPresentation(const AppStatusPresentation& presentation) {
    // An unchanged status stops here, which spares the layout and the screen needless work on
    // repeated refreshes.
    if (presentation == presentation_) {
        return;
    }
    presentation_ = presentation;
    setAccessibleName(QStringLiteral("Status: ") + presentation.label);
    // The size policy is fixed, so the capsule can follow a longer or shorter label only if the
    // layout asks for the hint again.
    updateGeometry();
    update();
}

QSize HomeStatusBadge::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    return {VLSpacing::medium * 2 + dotSide + VLSpacing::small +
                metrics.horizontalAdvance(presentation_.label),
            VLSpacing::small * 2 + std::max(dotSide, metrics.height())};
}

void HomeStatusBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF bounds(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(bounds, VLRadius::capsule(bounds), VLRadius::capsule(bounds));
    painter.fillPath(capsule, VLColor::surface());

    const double middle = bounds.height() / 2;
    painter.setPen(Qt::NoPen);
    painter.setBrush(HomeToneColor::color(presentation_.tone));
    // Half the dot is taken off the middle line to centre it: a dot of 8 in a height of 24 would
    // start at 8.
    painter.drawEllipse(QRectF(VLSpacing::medium, middle - dotSide / 2.0, dotSide, dotSide));

    painter.setFont(labelFont());
    painter.setPen(VLColor::textSecondary());
    // Subtracts what sizeHint added around the label, so at the hinted size the width left is just
    // the label's own.
    const QRectF text(VLSpacing::medium + dotSide + VLSpacing::small, 0,
                      bounds.width() - VLSpacing::medium * 2 - dotSide - VLSpacing::small,
                      bounds.height());
    painter.drawText(text, Qt::AlignLeft | Qt::AlignVCenter, presentation_.label);
}

} // namespace velmora
