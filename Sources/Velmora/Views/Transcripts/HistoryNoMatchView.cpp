/*
 * Stacks a symbol, a title and a button in a centred column, and forwards clicks on the button to
 * the callback given at construction. The view keeps no state of its own and does not look at the
 * filters.
 */
#include "HistoryNoMatchView.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace velmora {

HistoryNoMatchView::HistoryNoMatchView(std::function<void()> onClearFilters, QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("historyNoMatchView"));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(VLSpacing::medium);
    // This stretch and the equal one at the end share the spare height, which keeps the group in
    // the vertical middle.
    column->addStretch(1);
    auto* symbol = new QLabel(this);
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("line.3.horizontal.decrease.circle"),
                                         VLColor::textTertiary(), 28, devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new VLLabel(QStringLiteral("No matching transcriptions"),
                              VLFont::font(VLTypeSize::callout, QFont::Medium),
                              VLColor::textSecondary(), this);
    title->setObjectName(QStringLiteral("historyNoMatchTitle"));
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* clear = new QPushButton(QStringLiteral("Clear Filters"), this);
    clear->setObjectName(QStringLiteral("clearFiltersButton"));
    clear->setToolTip(QStringLiteral("Remove all active filters"));
    VLStyleSheet::applyBorderedButton(*clear, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*clear);
    column->addWidget(clear, 0, Qt::AlignHCenter);
    column->addStretch(1);
    // The callback is moved into the connection, which keeps it alive as long as the button and
    // this view exist. The parameter must not be used after this point.
    connect(clear, &QPushButton::clicked, this, [onClearFilters = std::move(onClearFilters)] {
        // An empty callback is allowed: the button then does nothing, where calling an empty
        // std::function would throw.
        if (onClearFilters) {
            onClearFilters();
        }
    });
}

} // namespace velmora
