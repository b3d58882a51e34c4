#include "SignInView.h"

#include "GoogleGlyph.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSheet.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppBranding.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLinearGradient>
#include <QMessageBox>
#include <QPainter>
#include <QPushButton>
#include <QVBoxLayout>

#include <exception>

namespace velmora {
namespace {

constexpr int headerSymbolSize = 56;
constexpr int buttonHeight = 44;
constexpr double quietBorderOpacity = 0.12;
constexpr double errorBorderOpacity = 0.25;

// A full-width button drawn as a text on the elevated surface inside a
// rounded outline.
void styleOutlinedButton(QPushButton& button, const QColor& text, const QColor& border) {
    button.setFlat(true);
    button.setAutoDefault(false);
    button.setMinimumHeight(buttonHeight);
    button.setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    button.setFont(VLFont::font(VLTypeSize::callout, QFont::Medium));
    button.setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background-color: %2; "
                       "border: %3px solid %4; border-radius: %5px; }")
            .arg(text.name(QColor::HexArgb), VLColor::surfaceElevated().name(QColor::HexArgb))
            .arg(VLSpacing::hairline)
            .arg(border.name(QColor::HexArgb))
            .arg(VLRadius::tile));
    VLPointerStyle::apply(button);
}

// The symbol filled with the brand gradient, from the top leading corner to
// the bottom trailing one.
QPixmap gradientSymbol(const QString& name, int size, qreal ratio) {
    QPixmap symbol = SymbolIcon::pixmap(name, VLColor::textPrimary(), size, ratio);
    QPainter painter(&symbol);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    QLinearGradient gradient(QPointF(0, 0), QPointF(size, size));
    gradient.setColorAt(0, VLColor::primary());
    gradient.setColorAt(1, VLColor::accent());
    painter.fillRect(QRectF(0, 0, size, size), gradient);
    return symbol;
}

VLLabel* centredText(const QString& text, const QFont& font, const QColor& color, QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setAlignment(Qt::AlignHCenter);
    label->setWordWrap(true);
    label->setTextFormat(Qt::PlainText);
    return label;
}

} // namespace

SignInView::SignInView(AccountManager& accountManager, std::function<void()> onSignedIn,
                       QWidget* parent, AppDistributionChannel channel, ContinuousClock& clock)
    : QDialog(parent)
    , accountManager_(accountManager)
    , onSignedIn_(std::move(onSignedIn))
    , appleOffered_(supports(channel, AppDistributionCapability::appleSignIn))
    , clock_(clock) {
    setObjectName(QStringLiteral("signInView"));
    setWindowTitle(QStringLiteral("Sign In"));
    setWindowModality(Qt::WindowModal);
    setFixedWidth(panelWidth);
    VLSheet::fillBackground(*this);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    buildHeader(*column);
    buildContent(*column);
    connectSignals();
    render();
}

SignInView::~SignInView() = default;

void SignInView::buildHeader(QVBoxLayout& column) {
    auto* header = new QVBoxLayout;
    header->setContentsMargins(0, VLSpacing::xxLarge, 0, VLSpacing::xLarge);
    header->setSpacing(VLSpacing::medium);

    auto* symbol = new QLabel(this);
    symbol->setObjectName(QStringLiteral("signInHeaderSymbol"));
    symbol->setPixmap(gradientSymbol(QStringLiteral("person.crop.circle.badge.checkmark"),
                                     headerSymbolSize, devicePixelRatioF()));
    symbol->setAlignment(Qt::AlignCenter);
    header->addWidget(symbol);

    auto* title =
        centredText(QStringLiteral("Sign in to ") + AppBranding::displayName,
                    VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), this);
    title->setObjectName(QStringLiteral("signInTitle"));
    header->addWidget(title);

    auto* subtitle = centredText(
        QStringLiteral("Sync your account and pick up where you left off on this computer."),
        VLFont::font(VLTypeSize::body), VLColor::textSecondary(), this);
    subtitle->setObjectName(QStringLiteral("signInSubtitle"));
    subtitle->setContentsMargins(VLSpacing::xLarge, 0, VLSpacing::xLarge, 0);
    header->addWidget(subtitle);
    column.addLayout(header);
}

void SignInView::buildContent(QVBoxLayout& column) {
    auto* content = new QVBoxLayout;
    content->setContentsMargins(VLSpacing::xxLarge, 0, VLSpacing::xxLarge, VLSpacing::xxLarge);
    content->setSpacing(0);
    signedOutContent_ = buildSignedOutContent();
    signedInContent_ = buildSignedInContent();
    content->addWidget(signedOutContent_);
    content->addWidget(signedInContent_);
    column.addLayout(content);
}

QWidget* SignInView::buildSignedOutContent() {
    auto* owner = new QWidget(this);
    owner->setObjectName(QStringLiteral("signInSignedOutContent"));
    auto* stack = new QVBoxLayout(owner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(VLSpacing::large);
    buildButtonsStack(*stack, *owner);
    buildProgressOrError(*stack, *owner);
    buildFooter(*stack, *owner);
    return owner;
}

void SignInView::buildButtonsStack(QVBoxLayout& stack, QWidget& owner) {
    auto* buttons = new QVBoxLayout;
    buttons->setSpacing(VLSpacing::medium);

    if (appleOffered_) {
        appleButton_ = new QPushButton(QStringLiteral("Sign in with Apple"), &owner);
        appleButton_->setObjectName(QStringLiteral("appleSignInButton"));
        styleOutlinedButton(*appleButton_, VLColor::textPrimary(),
                            VLColor::withOpacity(VLColor::textPrimary(), quietBorderOpacity));
        appleButton_->setFixedHeight(buttonHeight);
        appleButton_->setToolTip(QStringLiteral("Sign in to ") + AppBranding::displayName +
                                 QStringLiteral(" with Apple"));
        appleButton_->setAccessibleDescription(
            QStringLiteral("Opens Apple's secure sign-in sheet."));
        buttons->addWidget(appleButton_);
    }

    googleButton_ = new QPushButton(&owner);
    googleButton_->setObjectName(QStringLiteral("googleSignInButton"));
    styleOutlinedButton(*googleButton_, VLColor::textPrimary(),
                        VLColor::withOpacity(VLColor::textPrimary(), quietBorderOpacity));
    googleButton_->setToolTip(QStringLiteral("Open Google's sign-in in your browser"));
    auto* label = new QHBoxLayout(googleButton_);
    label->setContentsMargins(VLSpacing::large, 0, VLSpacing::large, 0);
    label->setSpacing(VLSpacing::small);
    label->addStretch(1);
    googleGlyph_ = new GoogleGlyph(googleButton_);
    googleGlyph_->setObjectName(QStringLiteral("googleGlyph"));
    label->addWidget(googleGlyph_, 0, Qt::AlignVCenter);
    googleSpinner_ = new RecordingPillSpinner(1.0, VLColor::textPrimary(), clock_, googleButton_);
    googleSpinner_->setObjectName(QStringLiteral("googleSignInSpinner"));
    label->addWidget(googleSpinner_, 0, Qt::AlignVCenter);
    googleText_ = new VLLabel(QString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                              VLColor::textPrimary(), googleButton_);
    googleText_->setObjectName(QStringLiteral("googleSignInText"));
    googleText_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label->addWidget(googleText_, 0, Qt::AlignVCenter);
    label->addStretch(1);
    buttons->addWidget(googleButton_);
    stack.addLayout(buttons);
}

void SignInView::buildProgressOrError(QVBoxLayout& stack, QWidget& owner) {
    progressRow_ = new QWidget(&owner);
    progressRow_->setObjectName(QStringLiteral("signInProgress"));
    auto* row = new QHBoxLayout(progressRow_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xSmall);
    row->addStretch(1);
    row->addWidget(new RecordingPillSpinner(0.75, VLColor::primary(), clock_, progressRow_), 0,
                   Qt::AlignVCenter);
    auto* completing =
        new VLLabel(QStringLiteral("Completing sign-in…"), VLFont::font(VLTypeSize::caption),
                    VLColor::textSecondary(), progressRow_);
    completing->setObjectName(QStringLiteral("signInProgressText"));
    row->addWidget(completing, 0, Qt::AlignVCenter);
    cancelGoogle_ = new QPushButton(QStringLiteral("Cancel"), progressRow_);
    cancelGoogle_->setObjectName(QStringLiteral("cancelGoogleSignInButton"));
    cancelGoogle_->setFlat(true);
    cancelGoogle_->setAutoDefault(false);
    cancelGoogle_->setFont(VLFont::font(VLTypeSize::caption, QFont::DemiBold));
    cancelGoogle_->setStyleSheet(
        QStringLiteral("QPushButton { color: %1; background: transparent; border: none; }")
            .arg(VLColor::primary().name(QColor::HexArgb)));
    cancelGoogle_->setToolTip(QStringLiteral("Stop waiting for the browser"));
    VLPointerStyle::apply(*cancelGoogle_);
    row->addWidget(cancelGoogle_, 0, Qt::AlignVCenter);
    row->addStretch(1);
    stack.addWidget(progressRow_);

    errorLine_ =
        centredText(QString(), VLFont::font(VLTypeSize::caption), VLColor::error(), &owner);
    errorLine_->setObjectName(QStringLiteral("signInInlineError"));
    stack.addWidget(errorLine_);

    progressVisibility_ =
        new VLAnimatedVisibility(*progressRow_, VLTransition::opacity(), false, clock_);
    errorVisibility_ =
        new VLAnimatedVisibility(*errorLine_, VLTransition::opacity(), false, clock_);
}

void SignInView::buildFooter(QVBoxLayout& stack, QWidget& owner) {
    auto* footer = new QVBoxLayout;
    footer->setSpacing(VLSpacing::xSmall);
    auto* terms =
        centredText(QStringLiteral("By continuing you agree to ") + AppBranding::displayName +
                        QStringLiteral("'s terms and privacy policy."),
                    VLFont::font(VLTypeSize::tag), VLColor::textTertiary(), &owner);
    terms->setObjectName(QStringLiteral("signInTermsFootnote"));
    footer->addWidget(terms);
    auto* local =
        centredText(QStringLiteral("Local BYO-key transcription works without an account."),
                    VLFont::font(VLTypeSize::tag), VLColor::textTertiary(), &owner);
    local->setObjectName(QStringLiteral("signInLocalFootnote"));
    footer->addWidget(local);
    stack.addLayout(footer);
}

QWidget* SignInView::buildSignedInContent() {
    auto* owner = new QWidget(this);
    owner->setObjectName(QStringLiteral("signInSignedInContent"));
    auto* stack = new QVBoxLayout(owner);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(VLSpacing::large);

    auto* seal = new QLabel(owner);
    seal->setObjectName(QStringLiteral("signInSealSymbol"));
    seal->setPixmap(SymbolIcon::pixmap(QStringLiteral("checkmark.seal.fill"), VLColor::success(),
                                       headerSymbolSize, devicePixelRatioF()));
    seal->setAlignment(Qt::AlignCenter);
    stack->addWidget(seal);

    auto* identity = new QVBoxLayout;
    identity->setSpacing(VLSpacing::xSmall);
    auto* signedIn =
        centredText(QStringLiteral("Signed in"),
                    VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), owner);
    signedIn->setObjectName(QStringLiteral("signInSignedInTitle"));
    identity->addWidget(signedIn);
    email_ = centredText(QString(), VLFont::font(VLTypeSize::callout, QFont::Medium),
                         VLColor::textSecondary(), owner);
    email_->setObjectName(QStringLiteral("signInEmail"));
    email_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    identity->addWidget(email_);
    displayName_ =
        centredText(QString(), VLFont::font(VLTypeSize::caption), VLColor::textTertiary(), owner);
    displayName_->setObjectName(QStringLiteral("signInDisplayName"));
    identity->addWidget(displayName_);
    stack->addLayout(identity);

    signOutButton_ = new QPushButton(QStringLiteral("Sign out"), owner);
    signOutButton_->setObjectName(QStringLiteral("signOutButton"));
    styleOutlinedButton(*signOutButton_, VLColor::error(),
                        VLColor::withOpacity(VLColor::error(), errorBorderOpacity));
    signOutButton_->setToolTip(QStringLiteral("Sign out of ") + AppBranding::displayName);
    stack->addWidget(signOutButton_);
    return owner;
}

void SignInView::connectSignals() {
    connect(&accountManager_, &AccountManager::sessionChanged, this, &SignInView::render);
    connect(googleButton_, &QPushButton::clicked, this, &SignInView::beginGoogleSignIn);
    connect(cancelGoogle_, &QPushButton::clicked, this,
            [this] { accountManager_.cancelGoogleSignIn(); });
    if (appleButton_ != nullptr) {
        connect(appleButton_, &QPushButton::clicked, this, &SignInView::beginAppleSignIn);
    }
    connect(signOutButton_, &QPushButton::clicked, this, [this] {
        QCoro::Task<> task = runSignOut(QPointer(&accountManager_), onSignedIn_);
        QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
    });
    connect(progressVisibility_, &VLAnimatedVisibility::settled, this, &SignInView::fitHeight);
    connect(errorVisibility_, &VLAnimatedVisibility::settled, this, &SignInView::fitHeight);
}

bool SignInView::isBusy() const {
    return presentingGoogleSignIn_ ||
           accountManager_.session().state() == AccountSession::State::signingIn;
}

void SignInView::beginGoogleSignIn() {
    if (isBusy()) {
        return;
    }
    setInlineError(std::nullopt);
    setPresentingGoogleSignIn(true);
    QCoro::Task<> task = runGoogleSignIn(QPointer(this), QPointer(&accountManager_), onSignedIn_);
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}

void SignInView::beginAppleSignIn() {
    if (isBusy()) {
        return;
    }
    setInlineError(std::nullopt);
    QCoro::Task<> task = runAppleSignIn(QPointer(this), QPointer(&accountManager_), onSignedIn_);
    QCoro::connect(std::move(task), QCoreApplication::instance(), [] {});
}

QCoro::Task<> SignInView::runGoogleSignIn(QPointer<SignInView> view,
                                          QPointer<AccountManager> manager,
                                          std::function<void()> onSignedIn) {
    QCoro::Task<std::optional<AccountManagerError>> signingIn = manager->signInWithGoogle();
    const std::optional<AccountManagerError> failure = co_await std::move(signingIn);
    if (view) {
        view->setPresentingGoogleSignIn(false);
        if (failure) {
            view->setInlineError(failure->description());
        }
    }
    if (manager && manager->session().state() == AccountSession::State::signedIn && onSignedIn) {
        onSignedIn();
    }
}

QCoro::Task<> SignInView::runAppleSignIn(QPointer<SignInView> view,
                                         QPointer<AccountManager> manager,
                                         std::function<void()> onSignedIn) {
    std::optional<QString> failure;
    try {
        QCoro::Task<> signingIn = manager->signInWithApple();
        co_await std::move(signingIn);
    } catch (const std::exception& error) {
        failure = QString::fromUtf8(error.what());
    }
    if (failure) {
        if (view) {
            view->setInlineError(failure);
        }
        co_return;
    }
    if (manager && manager->session().state() == AccountSession::State::signedIn && onSignedIn) {
        onSignedIn();
    }
}

QCoro::Task<> SignInView::runSignOut(QPointer<AccountManager> manager,
                                     std::function<void()> onSignedIn) {
    QCoro::Task<> signingOut = manager->signOut();
    co_await std::move(signingOut);
    if (onSignedIn) {
        onSignedIn();
    }
}

void SignInView::setPresentingGoogleSignIn(bool presenting) {
    presentingGoogleSignIn_ = presenting;
    render();
}

void SignInView::setInlineError(std::optional<QString> error) {
    if (inlineError_ == error) {
        return;
    }
    inlineError_ = std::move(error);
    if (inlineError_) {
        presentErrorAlert();
    } else if (errorAlert_) {
        errorAlert_->close();
    }
    render();
}

void SignInView::presentErrorAlert() {
    if (errorAlert_) {
        errorAlert_->close();
    }
    errorAlert_ = new QMessageBox(this);
    errorAlert_->setObjectName(QStringLiteral("signInErrorAlert"));
    errorAlert_->setAttribute(Qt::WA_DeleteOnClose);
    errorAlert_->setIcon(QMessageBox::Warning);
    errorAlert_->setWindowTitle(QStringLiteral("Sign-in failed"));
    errorAlert_->setText(QStringLiteral("Sign-in failed"));
    errorAlert_->setInformativeText(
        inlineError_.value_or(QStringLiteral("An unknown error occurred.")));
    errorAlert_->addButton(QStringLiteral("OK"), QMessageBox::RejectRole);
    // Every way of dismissing it clears the error.
    connect(errorAlert_, &QMessageBox::finished, this, [this] {
        errorAlert_ = nullptr;
        setInlineError(std::nullopt);
    });
    errorAlert_->open();
}

void SignInView::render() {
    const AccountSession& session = accountManager_.session();
    const bool signedIn = session.state() == AccountSession::State::signedIn;
    signedOutContent_->setVisible(!signedIn);
    signedInContent_->setVisible(signedIn);
    if (signedIn) {
        const Account& account = *session.account();
        email_->setText(account.email);
        const QString name = account.displayName.value_or(QString());
        displayName_->setText(name);
        displayName_->setVisible(!name.isEmpty());
    }

    const bool busy = isBusy();
    if (appleButton_ != nullptr) {
        appleButton_->setEnabled(!busy);
    }
    googleButton_->setEnabled(!busy);
    googleGlyph_->setVisible(!presentingGoogleSignIn_);
    googleSpinner_->setVisible(presentingGoogleSignIn_);
    googleText_->setText(presentingGoogleSignIn_ ? QStringLiteral("Opening Google…")
                                                 : QStringLiteral("Continue with Google"));
    cancelGoogle_->setVisible(presentingGoogleSignIn_);

    // Signing in goes before an error: no error line while it lasts.
    const bool signingIn = session.state() == AccountSession::State::signingIn;
    if (inlineError_) {
        errorLine_->setText(*inlineError_);
    }
    progressVisibility_->setPresented(signingIn, VLAnimation::standard());
    errorVisibility_->setPresented(!signingIn && inlineError_.has_value(), VLAnimation::standard());
    fitHeight();
}

void SignInView::fitHeight() {
    // A line just shown or hidden has only asked for a new layout so far:
    // the nested layouts are measured afresh, not from their last pass.
    for (QLayout* nested : findChildren<QLayout*>()) {
        nested->invalidate();
    }
    QLayout* column = layout();
    column->invalidate();
    column->activate();
    const int height = column->hasHeightForWidth() ? column->totalHeightForWidth(panelWidth)
                                                   : column->totalSizeHint().height();
    setFixedHeight(height);
}

} // namespace velmora
