/*
 * Lays out a tinted panel around one wrapping symbol label, and lets that content be swapped
 * later. The constructor installs the row that the trailing control is later added to.
 */
#include "MeetingNotice.h"

#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLSymbolLabel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QHBoxLayout>

namespace velmora {

MeetingNotice::MeetingNotice(const QString& symbol, const QString& text, const QColor& color,
                             QWidget* parent)
    : VLTintedPanel(VLColor::withOpacity(color, fillOpacity), VLRadius::tile, parent)
    , label_(new VLSymbolLabel(VLFont::font(VLTypeSize::body), this)) {
    label_->setObjectName(QStringLiteral("noticeText"));
    label_->setContent(symbol, text, color);
    label_->setWordWrap(true);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                            VLSpacing::medium);
    row->setSpacing(VLSpacing::small);
    // The stretch lets the text take the spare width, which pushes a later control to the trailing
    // end.
    row->addWidget(label_, 1, Qt::AlignVCenter);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

QString MeetingNotice::text() const {
    return label_->text();
}

void MeetingNotice::setContent(const QString& symbol, const QString& text, const QColor& color) {
    label_->setContent(symbol, text, color);
    // The fill is derived from the text colour again, otherwise the old tint would stay behind the
    // new content.
    setFill(VLColor::withOpacity(color, fillOpacity));
}

void MeetingNotice::setTrailingControl(QWidget* control) {
    control->setParent(this);
    // The cast relies on the constructor having installed a QHBoxLayout. A second call adds
    // another control beside the first.
    auto* row = static_cast<QHBoxLayout*>(layout());
    row->addWidget(control, 0, Qt::AlignVCenter);
}

} // namespace velmora
