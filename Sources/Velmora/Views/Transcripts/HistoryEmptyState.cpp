/*
 * Builds a vertically centred column of symbol, title and guidance in one of two forms, chosen by
 * whether the search query is empty. That choice decides the object name, the symbol, the title,
 * the accessible text and whether a hint or the tips appear. Everything is set once in the
 * constructor, so a new query, hotkey or motion setting needs a new widget.
 */
#include "HistoryEmptyState.h"

#include "HistoryEmptyStateTip.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QGraphicsDropShadowEffect>
#include <QLabel>
#include <QVBoxLayout>

namespace velmora {

HistoryEmptyState::HistoryEmptyState(const QString& searchQuery, const QString& hotkeyDisplay,
                                     bool reduceMotion, QWidget* parent)
    : QWidget(parent) {
    // The query is not trimmed, so a single blank counts as a search. title() and accessibleText()
    // repeat this same test and have to agree with it, or the heading would contradict the symbol
    // and the tips.
    const bool searching = !searchQuery.isEmpty();
    setObjectName(searching ? QStringLiteral("historySearchEmptyState")
                            : QStringLiteral("historyEmptyState"));
    setAccessibleName(accessibleText(searchQuery, hotkeyDisplay));
    auto* column = new QVBoxLayout(this);
    column->setSpacing(VLSpacing::large);
    column->addStretch(1);

    // Half the side is passed as the radius, 80 / 2.0 = 40, which rounds the panel to a full
    // circle as long as its size stays fixed and square.
    constexpr int circle = 80;
    auto* icon =
        new VLTintedPanel(VLColor::withOpacity(VLColor::primary(), 0.05), circle / 2.0, this);
    icon->setFixedSize(circle, circle);
    auto* iconLayout = new QVBoxLayout(icon);
    iconLayout->setContentsMargins(0, 0, 0, 0);
    auto* symbol = new QLabel(icon);
    symbol->setObjectName(QStringLiteral("historyEmptyStateSymbol"));
    // The name is stored first because the pixmap call below reads it back from the property; an
    // unset property would yield an empty name.
    symbol->setProperty("symbolName", searching ? QStringLiteral("magnifyingglass")
                                                : QStringLiteral("waveform.circle"));
    symbol->setPixmap(SymbolIcon::pixmap(symbol->property("symbolName").toString(),
                                         VLColor::withOpacity(VLColor::primary(), 0.5), 28,
                                         devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    if (!reduceMotion) {
        auto* glow = new QGraphicsDropShadowEffect(symbol);
        glow->setBlurRadius(12);
        // The effect's default offset pushes the shadow down and to the right; zero keeps it
        // centred, so it appears as an even glow around the symbol.
        glow->setOffset(0, 0);
        glow->setColor(VLColor::withOpacity(VLColor::primary(), 0.25));
        symbol->setGraphicsEffect(glow);
    }
    iconLayout->addWidget(symbol);
    column->addWidget(icon, 0, Qt::AlignHCenter);

    auto* titleLabel =
        new VLLabel(title(searchQuery), VLFont::font(VLTypeSize::callout, QFont::Medium),
                    VLColor::textPrimary(), this);
    titleLabel->setObjectName(QStringLiteral("historyEmptyStateTitle"));
    column->addWidget(titleLabel, 0, Qt::AlignHCenter);

    if (searching) {
        auto* hint = new VLLabel(QStringLiteral("Try a different search term"),
                                 VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), this);
        hint->setObjectName(QStringLiteral("historyEmptyStateHint"));
        column->addWidget(hint, 0, Qt::AlignHCenter);
    } else {
        auto* tips = new QWidget(this);
        auto* tipColumn = new QVBoxLayout(tips);
        tipColumn->setContentsMargins(0, 0, 0, 0);
        tipColumn->setSpacing(VLSpacing::small);
        tipColumn->addWidget(new HistoryEmptyStateTip(QStringLiteral("mic.fill"),
                                                      QStringLiteral("Press ") + hotkeyDisplay +
                                                          QStringLiteral(" for live dictation"),
                                                      tips));
        tipColumn->addWidget(new HistoryEmptyStateTip(
            QStringLiteral("doc.fill"), QStringLiteral("Import one-off audio/video files here"),
            tips));
        tipColumn->addWidget(new HistoryEmptyStateTip(
            QStringLiteral("person.2.wave.2"),
            QStringLiteral("Meeting recordings with summaries live in Meetings"), tips));
        column->addWidget(tips, 0, Qt::AlignHCenter);
    }
    column->addStretch(1);
}

QString HistoryEmptyState::title(const QString& searchQuery) {
    return searchQuery.isEmpty() ? QStringLiteral("No transcripts yet")
                                 : QStringLiteral("No results found");
}

// Describes the whole widget to assistive technology, so it folds the three tips into one
// sentence; change it together with them. For the query "budget" it gives "No results found for
// budget" and the hotkey is not used.
QString HistoryEmptyState::accessibleText(const QString& searchQuery,
                                          const QString& hotkeyDisplay) {
    if (!searchQuery.isEmpty()) {
        return QStringLiteral("No results found for ") + searchQuery;
    }
    return QStringLiteral("No transcripts yet. Press ") + hotkeyDisplay +
           QStringLiteral(" for live dictation, import one-off audio or video files here, or open "
                          "Meetings for meeting recordings with summaries.");
}

} // namespace velmora
