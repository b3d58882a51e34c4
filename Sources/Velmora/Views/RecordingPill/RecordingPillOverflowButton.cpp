/*
 * Shows a small tool button whose menu is emptied and filled again by a callback just before it
 * appears, so opening it and calling refreshedMenu() go through the same refill of the one menu
 * the button owns.
 */
#include "RecordingPillOverflowButton.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLPointerStyle.h"

#include <QMenu>

namespace velmora {

RecordingPillOverflowButton::RecordingPillOverflowButton(std::function<void(QMenu&)> fill,
                                                         QWidget* parent)
    : QToolButton(parent), fill_(std::move(fill)), menu_(std::make_unique<QMenu>()) {
    setObjectName(QStringLiteral("overflowMenuButton"));
    setIcon(SymbolIcon::icon(QStringLiteral("ellipsis.circle"), VLColor::textTertiary(), 10));
    setIconSize(QSize(10, 10));
    setAutoRaise(true);
    setToolTip(QStringLiteral("More actions"));
    setAccessibleName(QStringLiteral("More actions"));
    setFocusPolicy(Qt::NoFocus);
    setPopupMode(QToolButton::InstantPopup);
    setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; width: 0; }"));
    setMenu(menu_.get());
    VLPointerStyle::apply(*this);
    connect(menu_.get(), &QMenu::aboutToShow, this, [this] { refreshedMenu(); });
}

RecordingPillOverflowButton::~RecordingPillOverflowButton() = default;

QMenu& RecordingPillOverflowButton::refreshedMenu() {
    // Clearing deletes the actions the menu owns, so no caller may keep a pointer to an entry from
    // an earlier fill. Without a callback the menu stays empty.
    menu_->clear();
    if (fill_) {
        fill_(*menu_);
    }
    return *menu_;
}

} // namespace velmora
