/*
 * Lays the card out once and leaves everything that depends on the account to render(). The
 * constructor calls render() for the first drawing and connects it to sessionChanged for later
 * ones, so both take the same path. render() reads the session anew, updates icon and texts in
 * place and swaps the button for a fresh one from makeCallToAction(). A click does not redraw the
 * card: it goes to the account manager or the flow state, and the card follows once the session
 * reports a change.
 */
#include "OnboardingSignInCard.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLDisplayTypeSize.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTintedPanel.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Onboarding/OnboardingFlowState.h"
#include "Velmora/Views/Onboarding/OnboardingStepContext.h"
#include "VelmoraCore/Account/AccountManager.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>
#include <qcoro/qcorotask.h>

namespace velmora {
namespace {

constexpr int iconSize = VLDisplayTypeSize::tileSymbol;
constexpr double borderOpacity = 0.12;

} // namespace

// The account manager is dereferenced in the initialiser list, so the context must come with that
// service set. The context itself is not kept, but the manager and flow state it points to are
// held by reference and must outlive the card.
OnboardingSignInCard::OnboardingSignInCard(const OnboardingStepContext& context, QWidget* parent)
    : QWidget(parent), accounts_(*context.environment.accountManager), state_(context.state) {
    setObjectName(QStringLiteral("onboardingSignInCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* card = new VLTintedPanel(VLColor::surfaceElevated(), VLRadius::panel, this);
    card->setBorder(VLColor::withOpacity(VLColor::textPrimary(), borderOpacity));
    outer->addWidget(card);

    row_ = new QHBoxLayout(card);
    row_->setContentsMargins(VLSpacing::large, VLSpacing::large, VLSpacing::large,
                             VLSpacing::large);
    // The row has no button yet; render() appends the first one after the icon and the texts.
    row_->setSpacing(VLSpacing::medium);
    icon_ = new QLabel(card);
    icon_->setObjectName(QStringLiteral("signInCardIcon"));
    icon_->setFixedSize(iconSize, iconSize);
    row_->addWidget(icon_, 0, Qt::AlignVCenter);

    auto* texts = new QVBoxLayout;
    texts->setContentsMargins(0, 0, 0, 0);
    texts->setSpacing(VLSpacing::xxSmall);
    title_ = new VLLabel(QString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                         VLColor::textPrimary(), card);
    title_->setObjectName(QStringLiteral("signInCardTitle"));
    texts->addWidget(title_);
    body_ =
        new VLLabel(QString(), VLFont::font(VLTypeSize::caption), VLColor::textSecondary(), card);
    body_->setObjectName(QStringLiteral("signInCardBody"));
    body_->setWordWrap(true);
    texts->addWidget(body_);
    // The stretch of 1 gives the texts all spare width, which keeps the button at the right edge.
    row_->addLayout(texts, 1);

    // Must come after the row, icon and labels exist, since render() writes to all of them without
    // null checks.
    render();
    connect(&accounts_, &AccountManager::sessionChanged, this, &OnboardingSignInCard::render);
}

void OnboardingSignInCard::render() {
    signedIn_ = accounts_.currentAccount().has_value();
    const QString symbol = signedIn_ ? QStringLiteral("checkmark.seal.fill")
                                     : QStringLiteral("person.crop.circle.badge.plus");
    // A pixmap does not tell which symbol it was drawn from, so the name is kept on the label as a
    // property.
    icon_->setProperty("symbol", symbol);
    icon_->setPixmap(SymbolIcon::pixmap(symbol, signedIn_ ? VLColor::success() : VLColor::primary(),
                                        iconSize, devicePixelRatioF()));
    title_->setText(signedIn_ ? QStringLiteral("Signed in (optional)")
                              : QStringLiteral("Sign in (optional)"));
    body_->setText(signedIn_ ? signedInBody : signedOutBody);

    // The new button is made before the old one goes, because replaceWidget() needs both to hand
    // over the same place in the row.
    QPushButton* next = makeCallToAction(signedIn_);
    if (callToAction_ != nullptr) {
        row_->replaceWidget(callToAction_, next);
        // The old button may be the one whose click led here.
        callToAction_->hide();
        // Deletion waits for the event loop, so a click handler still running on the old button
        // can return. Until then the button is a child of the card outside its layout, which is
        // why it is hidden first.
        callToAction_->deleteLater();
    } else {
        row_->addWidget(next, 0, Qt::AlignVCenter);
    }
    // Null before the first drawing, which is how the branch above tells adding from replacing.
    callToAction_ = next;
}

QPushButton* OnboardingSignInCard::makeCallToAction(bool isSignedIn) {
    // The layout was installed on the tinted panel, so this is the panel and not this widget; the
    // button needs the same parent as its neighbours.
    QWidget* card = row_->parentWidget();
    auto* button =
        new QPushButton(isSignedIn ? QStringLiteral("Sign out") : QStringLiteral("Sign in"), card);
    button->setFont(VLFont::font(VLTypeSize::body));
    button->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    VLPointerStyle::apply(*button);
    if (isSignedIn) {
        button->setObjectName(QStringLiteral("signOutButton"));
        VLStyleSheet::applyBorderedButton(*button, VLStyleSheet::ControlSize::small,
                                          VLStyleSheet::Tint::warning);
        // The handler holds a guarded pointer, and the sign-out below is tied to the account
        // manager instead of the card, because the session change it causes replaces this very
        // button.
        const QPointer<AccountManager> accounts(&accounts_);
        connect(button, &QPushButton::clicked, this, [accounts] {
            if (accounts) {
                // Runs to its end even when the card has gone.
                QCoro::Task<> signingOut = accounts->signOut();
                QCoro::connect(std::move(signingOut), accounts.data(), [] {});
            }
        });
    } else {
        button->setObjectName(QStringLiteral("signInButton"));
        button->setToolTip(signInHelp);
        VLStyleSheet::applyProminentButton(*button, VLStyleSheet::ControlSize::small);
        // Raises a flag in the flow state and nothing more; OnboardingView listens for it and
        // opens the sheet.
        connect(button, &QPushButton::clicked, this, [this] { state_.setShowSignInSheet(true); });
    }
    return button;
}

} // namespace velmora
