/*
 * Makes simple cards as plain QWidget pointers, so callers need not know the card type. card()
 * builds the frame with its title, and addButton() appends a button to the layout that card()
 * installed, so it has to run second. The parent passed in owns the result; with a null parent the
 * caller does.
 */
#include "MeetingsLiveCaptureCards.h"

#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmora::MeetingsLiveCaptureCards {

namespace {

// A standard card with a title and, when given, one button.
VLCard* card(const QString& objectName, const QString& title, QWidget* parent) {
    auto* made = new VLCard(VLCard::CardElevation::standard, parent);
    made->setObjectName(objectName);
    auto* column = new QVBoxLayout(made);
    column->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    column->setSpacing(VLSpacing::large);
    column->addWidget(new VLLabel(title, VLFont::font(VLTypeSize::title, QFont::DemiBold),
                                  VLColor::textPrimary(), made));
    return made;
}

// Appends a left-aligned button below what the card already holds. The card owns the button and is
// also the context of the connection, so the handler goes away with the card.
void addButton(VLCard& card, const QString& objectName, const QString& title,
               const std::function<void()>& action) {
    auto* button = new QPushButton(title, &card);
    button->setObjectName(objectName);
    VLStyleSheet::applyBorderedButton(*button);
    VLPointerStyle::apply(*button);
    // The action is captured by value, so the Actions passed to the make functions need not
    // outlive the call. An empty action turns the click into a no-op instead of an exception.
    QObject::connect(button, &QPushButton::clicked, &card, [action] {
        if (action) {
            action();
        }
    });
    // The cast is unchecked and relies on the card coming from card(), which installs a
    // QVBoxLayout. A card with another kind of layout must not be passed here.
    static_cast<QVBoxLayout*>(card.layout())->addWidget(button, 0, Qt::AlignLeft);
}

} // namespace

QWidget* makePreparationCard(const Actions& actions, QWidget* parent) {
    VLCard* made =
        card(QStringLiteral("liveCapturePrepCard"), QStringLiteral("Live capture"), parent);
    addButton(*made, QStringLiteral("startTestCaptureButton"), QStringLiteral("Start test capture"),
              actions.triggerTestCapture);
    return made;
}

QWidget* makeControlCard(const Actions& actions, QWidget* parent) {
    VLCard* made =
        card(QStringLiteral("liveCaptureControlCard"), QStringLiteral("Live meeting"), parent);
    addButton(*made, QStringLiteral("liveCaptureActionButton"),
              QStringLiteral("Start Live Capture"), actions.triggerLiveCapture);
    return made;
}

QWidget* makeActionItems(MeetingCaptureStore&, QWidget* parent) {
    return card(QStringLiteral("meetingActionItems"), QStringLiteral("Action items"), parent);
}

} // namespace velmora::MeetingsLiveCaptureCards
