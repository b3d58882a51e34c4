/*
 * Restyles message boxes through one event filter on the application object, so the code that
 * opens a box needs no call of its own. A Show event for a QMessageBox leads to apply, which
 * replaces the icon and then styles the buttons by their role.
 */
#include "VLAlertStyle.h"

#include "SymbolIcon.h"
#include "VLColor.h"
#include "VLStyleSheet.h"

#include <QApplication>
#include <QEvent>
#include <QMessageBox>
#include <QPushButton>

namespace velmora {
namespace {

constexpr int symbolSize = 32;

struct AlertSymbol {
    QString name;
    QColor color;
};

std::optional<AlertSymbol> symbolFor(QMessageBox::Icon icon) {
    switch (icon) {
    case QMessageBox::Warning:
        return AlertSymbol{QStringLiteral("exclamationmark.triangle.fill"), VLColor::warning()};
    case QMessageBox::Critical:
        return AlertSymbol{QStringLiteral("xmark.circle.fill"), VLColor::error()};
    case QMessageBox::Question:
        return AlertSymbol{QStringLiteral("questionmark.circle"), VLColor::primary()};
    case QMessageBox::Information:
        return AlertSymbol{QStringLiteral("info.circle.fill"), VLColor::primary()};
    case QMessageBox::NoIcon:
        break;
    }
    return std::nullopt;
}

} // namespace

void VLAlertStyle::install(QApplication& application) {
    // The watcher is a direct child of the application, so finding one means install has already
    // run; a second filter would style each box twice.
    if (application.findChild<VLAlertStyle*>(QString(), Qt::FindDirectChildrenOnly) != nullptr) {
        return;
    }
    application.installEventFilter(new VLAlertStyle(&application));
}

void VLAlertStyle::apply(QMessageBox& box) {
    // Setting a pixmap resets the box's icon() to NoIcon, so a second apply finds no symbol here
    // and keeps the picture from the first.
    if (const std::optional<AlertSymbol> symbol = symbolFor(box.icon())) {
        box.setIconPixmap(
            SymbolIcon::pixmap(symbol->name, symbol->color, symbolSize, box.devicePixelRatioF()));
    }
    for (QAbstractButton* button : box.buttons()) {
        // Standard buttons bring the style's stock pictures; the design's
        // buttons are words alone.
        button->setIcon(QIcon());
        switch (box.buttonRole(button)) {
        case QMessageBox::AcceptRole:
        case QMessageBox::YesRole:
        case QMessageBox::ApplyRole:
            VLStyleSheet::applyProminentButton(*button);
            break;
        case QMessageBox::DestructiveRole:
            VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::regular,
                                              VLStyleSheet::Tint::warning);
            break;
        // Reject, No and Help buttons, among others, come here.
        default:
            VLStyleSheet::applyBorderedButton(*button);
            break;
        }
    }
}

bool VLAlertStyle::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Show) {
        if (auto* box = qobject_cast<QMessageBox*>(watched)) {
            apply(*box);
        }
    }
    // The base class returns false, so the event still reaches the box, which is styled before it
    // handles its own Show.
    return QObject::eventFilter(watched, event);
}

} // namespace velmora
