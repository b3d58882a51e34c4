/*
 * Builds one row from a symbol and a selectable text, giving both the same colour.
 */
#include "MeetingMetaChip.h"

#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/MeetingSymbolImage.h"

#include <QHBoxLayout>

namespace velmora {

MeetingMetaChip::MeetingMetaChip(const QString& symbol, const QString& text, const QColor& color,
                                 QWidget* parent)
    : QWidget(parent)
    , symbol_(new MeetingSymbolImage(symbol, color, VLTypeSize::tag, VLTypeSize::tag + 2, this))
    , label_(new VLLabel(text, VLFont::font(VLTypeSize::tag, QFont::DemiBold), color, this)) {
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The chip itself carries the text as its accessible name, since the symbol has no words of
    // its own.
    setAccessibleName(text);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xxSmall);
    row->addWidget(symbol_, 0, Qt::AlignVCenter);
    // Stretch 1 against the symbol's 0 gives the text the spare width.
    row->addWidget(label_, 1, Qt::AlignVCenter);
}

} // namespace velmora
