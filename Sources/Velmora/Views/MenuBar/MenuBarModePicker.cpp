/*
 * Draws a tool button as a tinted capsule and keeps its text and menu in step with the mode
 * manager. Both of the manager's change signals lead to refresh, which sets the text and rebuilds
 * the menu; opening the menu rebuilds it once more. A choice goes only to the manager, so the text
 * changes when the manager's signal comes back, not on the click itself.
 */
#include "MenuBarModePicker.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"

#include <QMenu>
#include <QPainter>
#include <QPainterPath>

namespace velmora {
namespace {

// Doubled to 0.24 while the button is hovered or pressed.
constexpr double fillOpacity = 0.12;
// A mode name longer than this is cut with an ellipsis, so the capsule
// never pushes the hotkey out of the card.
constexpr int maximumTextWidth = 140;

} // namespace

MenuBarModePicker::MenuBarModePicker(ModeManager& modes, QWidget* parent)
    : QToolButton(parent), modes_(modes) {
    setObjectName(QStringLiteral("modePicker"));
    setFont(labelFont());
    setPopupMode(QToolButton::InstantPopup);
    setMenu(new QMenu(this));
    menu()->setObjectName(QStringLiteral("modePickerMenu"));
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLPointerStyle::apply(*this);
    connect(menu(), &QMenu::aboutToShow, this, &MenuBarModePicker::rebuildMenu);
    connect(&modes_, &ModeManager::activeModeIdChanged, this, &MenuBarModePicker::refresh);
    connect(&modes_, &ModeManager::modesChanged, this, &MenuBarModePicker::refresh);
    refresh();
}

void MenuBarModePicker::refresh() {
    const QString name = modes_.activeMode().name;
    setText(name);
    setAccessibleName(QStringLiteral("Mode: %1").arg(name));
    rebuildMenu();
    // The size hint depends on the text and the size policy is fixed, so the surrounding layout
    // has to ask for the hint again or a longer name would be cut to the old width.
    updateGeometry();
    update();
}

void MenuBarModePicker::rebuildMenu() {
    // The chosen action may be the one being triggered right now: let the
    // old ones go later.
    for (QAction* action : menu()->actions()) {
        // actions() returns a copy of the list, so removing entries does not disturb the loop.
        menu()->removeAction(action);
        action->deleteLater();
    }
    const QUuid activeId = modes_.activeMode().id;
    const QIcon checkmark =
        SymbolIcon::icon(QStringLiteral("checkmark"), VLColor::textPrimary(), VLTypeSize::caption);
    for (const TranscriptionMode& mode : modes_.modes()) {
        QAction* action = menu()->addAction(mode.name);
        action->setObjectName(mode.id.toString(QUuid::WithoutBraces));
        action->setData(mode.id);
        if (mode.id == activeId) {
            action->setIcon(checkmark);
        }
        // The action keeps its own copy of the mode, as it stood when the menu was built, and does
        // not depend on the list being walked here.
        const TranscriptionMode chosen = mode;
        connect(action, &QAction::triggered, this,
                [this, chosen] { modes_.setActiveMode(chosen); });
    }
}

QFont MenuBarModePicker::labelFont() {
    return VLFont::font(VLTypeSize::tag, QFont::DemiBold);
}

QSize MenuBarModePicker::sizeHint() const {
    // Measured in the label's own font: a style sheet may change the
    // button's font after it was set.
    const QFontMetrics metrics(labelFont());
    // A name 60 pixels wide counts as 61, and with the 2 added below the painter has 63 for it, so
    // it is not cut. A name of 200 counts as 140, gets 142 and is elided.
    const int textWidth = std::min(metrics.horizontalAdvance(text()) + 1, maximumTextWidth);
    return {textWidth + 2 * VLSpacing::xSmall + 2, metrics.height() + 2 * VLSpacing::xxSmall};
}

// The base class is not called, so the style draws no frame, text or menu arrow of its own.
void MenuBarModePicker::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QRectF area = QRectF(rect());
    QPainterPath capsule;
    capsule.addRoundedRect(area, VLRadius::capsule(area), VLRadius::capsule(area));
    const bool lit = underMouse() || isDown();
    painter.fillPath(capsule,
                     VLColor::withOpacity(VLColor::primary(), lit ? 2 * fillOpacity : fillOpacity));
    painter.setPen(VLColor::primary());
    const QFont font = labelFont();
    painter.setFont(font);
    const QRect textArea = rect().adjusted(VLSpacing::xSmall, 0, -VLSpacing::xSmall, 0);
    painter.drawText(textArea, Qt::AlignCenter,
                     QFontMetrics(font).elidedText(text(), Qt::ElideRight, textArea.width()));
}

} // namespace velmora
