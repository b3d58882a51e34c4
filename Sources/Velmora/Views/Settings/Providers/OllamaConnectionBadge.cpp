/*
 * Paints a dot and a status word in one colour, both derived from a single flag. setConnected
 * changes the flag, and the size hint and the painting then read it afresh through label() and
 * color().
 */
#include "OllamaConnectionBadge.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QFontMetrics>
#include <QPainter>

namespace velmora {
namespace {

constexpr int dotSize = VLSpacing::xSmall + VLSpacing::xxSmall;

} // namespace

OllamaConnectionBadge::OllamaConnectionBadge(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("ollamaConnectionBadge"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    // The flag is already false; the call is needed to set the accessible name.
    setConnected(false);
}

QFont OllamaConnectionBadge::labelFont() {
    return VLFont::font(VLTypeSize::tag, QFont::Medium);
}

void OllamaConnectionBadge::setConnected(bool connected) {
    // Set first, because label() below reads it.
    connected_ = connected;
    setAccessibleName(QStringLiteral("Ollama status: %1").arg(label()));
    // The two words differ in width and the size policy is fixed, so the layout has to ask for the
    // size again.
    updateGeometry();
    update();
}

QString OllamaConnectionBadge::label() const {
    return connected_ ? QStringLiteral("Connected") : QStringLiteral("Offline");
}

QColor OllamaConnectionBadge::color() const {
    return connected_ ? VLColor::primary() : VLColor::error();
}

QSize OllamaConnectionBadge::sizeHint() const {
    const QFontMetrics metrics(labelFont());
    return QSize(dotSize + VLSpacing::xSmall + metrics.horizontalAdvance(label()),
                 std::max(dotSize, metrics.height()));
}

void OllamaConnectionBadge::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(Qt::NoPen);
    painter.setBrush(color());
    painter.drawEllipse(QRectF(0, (height() - dotSize) / 2.0, dotSize, dotSize));
    painter.setFont(labelFont());
    // The pen was switched off for the dot; without a new one the text wouldn't be drawn.
    painter.setPen(color());
    painter.drawText(rect().adjusted(dotSize + VLSpacing::xSmall, 0, 0, 0),
                     Qt::AlignLeft | Qt::AlignVCenter, label());
}

} // namespace velmora
