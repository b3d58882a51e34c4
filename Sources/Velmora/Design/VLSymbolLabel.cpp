/*
 * Puts an icon label and a text label in one row and fills both through setContent(). The text and
 * the colour are stored in label_ alone and read back from there, while symbol_ remembers which
 * symbol the pixmap shows.
 */
#include "VLSymbolLabel.h"

#include "SymbolIcon.h"
#include "VLColor.h"
#include "VLLabel.h"
#include "VLSpacing.h"

#include <QFontMetrics>
#include <QHBoxLayout>

namespace velmora {

VLSymbolLabel::VLSymbolLabel(const QFont& font, QWidget* parent)
    : QWidget(parent)
    , icon_(new QLabel(this))
    , label_(new VLLabel(QString(), font, VLColor::textPrimary(), this)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xSmall + VLSpacing::xxSmall);
    // Aligned to the top, the icon stays beside the first line when the text wraps.
    row->addWidget(icon_, 0, Qt::AlignTop);
    row->addWidget(label_, 1);
    icon_->setAccessibleName(QString());
}

void VLSymbolLabel::setContent(const QString& symbol, const QString& text, const QColor& color) {
    // The icon is a square as high as one line of the text's font.
    const int side = QFontMetrics(label_->font()).height();
    // Compares with the previous symbol and colour, so it has to run before they are overwritten
    // below. A change of text alone keeps the pixmap.
    if (symbol != symbol_ || color != label_->color()) {
        icon_->setPixmap(SymbolIcon::pixmap(symbol, color, side, devicePixelRatioF()));
        icon_->setFixedSize(side, side);
    }
    symbol_ = symbol;
    label_->setText(text);
    label_->setColor(color);
    setAccessibleName(text);
}

QString VLSymbolLabel::text() const {
    return label_->text();
}

QColor VLSymbolLabel::color() const {
    return label_->color();
}

void VLSymbolLabel::setWordWrap(bool wrap) {
    label_->setWordWrap(wrap);
}

void VLSymbolLabel::setElided(bool elided) {
    label_->setElided(elided);
}

} // namespace velmora
