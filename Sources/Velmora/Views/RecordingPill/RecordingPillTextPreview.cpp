/*
 * Stacks a header row over a body text in a column whose equal stretches above and below keep the
 * block centred vertically. The setters pass new values to the child widgets, and the icon is
 * remembered so that an unchanged one is not drawn again.
 */
#include "RecordingPillTextPreview.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTruncatedText.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

RecordingPillTextPreview::RecordingPillTextPreview(QWidget* trailing, QWidget* parent)
    : QWidget(parent)
    , symbol_(new QLabel(this))
    , title_(new VLLabel(QString(), VLFont::font(12, QFont::DemiBold, VLFont::Design::rounded),
                         VLColor::textPrimary(), this))
    , body_(new VLTruncatedText(VLFont::font(11), VLColor::textSecondary(), bodyLineLimit, this)) {
    title_->setElided(true);
    title_->setObjectName(QStringLiteral("previewTitle"));
    body_->setObjectName(QStringLiteral("previewBody"));
    auto* header = new QHBoxLayout;
    header->setContentsMargins(0, 0, 0, 0);
    header->setSpacing(8);
    header->addWidget(symbol_);
    // The title alone takes the spare width and elides when short of it, which pushes the trailing
    // view to the end.
    header->addWidget(title_, 1);
    header->addSpacing(4);
    if (trailing != nullptr) {
        // Reparenting hands ownership to this widget; a null trailing view just leaves the row
        // without one.
        trailing->setParent(this);
        header->addWidget(trailing);
    }
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(16, 8, 16, 8);
    column->setSpacing(4);
    column->addStretch(1);
    column->addLayout(header);
    column->addWidget(body_);
    column->addStretch(1);
}

void RecordingPillTextPreview::setIcon(const QString& symbol, const QColor& color) {
    // Spares rendering the pixmap when the same symbol and colour are set repeatedly.
    if (symbol == icon_ && color == iconColor_) {
        return;
    }
    icon_ = symbol;
    iconColor_ = color;
    symbol_->setPixmap(SymbolIcon::pixmap(symbol, color, 12, devicePixelRatioF()));
}

void RecordingPillTextPreview::setTitle(const QString& title) {
    title_->setText(title);
}

void RecordingPillTextPreview::setBody(const QString& body) {
    body_->setFullText(body);
}

} // namespace velmora
