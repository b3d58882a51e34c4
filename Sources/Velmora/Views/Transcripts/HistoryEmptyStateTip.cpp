/*
 * Lays out a symbol and a caption label in one row, with no outer margins. The text is also kept
 * in text_, so it can be read back without asking the label.
 */
#include "HistoryEmptyStateTip.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>
#include <QLabel>

namespace velmora {

HistoryEmptyStateTip::HistoryEmptyStateTip(const QString& icon, const QString& text,
                                           QWidget* parent)
    : QWidget(parent), text_(text) {
    setObjectName(QStringLiteral("historyEmptyStateTip"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::small);
    auto* symbol = new QLabel(this);
    // The pixmap is drawn once, for the device pixel ratio the widget reports during construction.
    symbol->setPixmap(
        SymbolIcon::pixmap(icon, VLColor::primary(), VLTypeSize::caption, devicePixelRatioF()));
    symbol->setFixedWidth(18);
    symbol->setAlignment(Qt::AlignCenter);
    row->addWidget(symbol);
    row->addWidget(
        new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this));
}

} // namespace velmora
