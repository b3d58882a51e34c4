#pragma once

#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QDialog>
#include <QPointer>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <optional>

class QLabel;
class QMessageBox;
class QPushButton;
class QVBoxLayout;

namespace velmora {

class AccountManager;
class RecordingPillSpinner;
class VLAnimatedVisibility;
class VLLabel;

// The sheet in which the user signs in to the maker's account service, sees
// the signed-in account and signs out. It holds no credential: it starts the
// account manager's sign-ins and sign-out, follows its session, and shows
// progress and the error of a failed Apple sign-in, or of a Google sign-in
// that found no browser or passed its limit (inline and in a "Sign-in
// failed" alert). While Google's page is awaited, Cancel stops the wait.
// onSignedIn runs after a sign-in that ends signed
// in and after a sign-out. The tasks it starts run to their end even when
// the sheet has gone; it never closes itself. Main thread only.
class SignInView : public QDialog {
    Q_OBJECT

public:
    static constexpr int panelWidth = 420;

    // channel decides whether Sign in with Apple is offered.
    explicit SignInView(AccountManager& accountManager, std::function<void()> onSignedIn,
                        QWidget* parent, AppDistributionChannel channel, ContinuousClock& clock);
    ~SignInView() override;

    void beginGoogleSignIn();
    void beginAppleSignIn();

    bool isPresentingGoogleSignIn() const { return presentingGoogleSignIn_; }
    const std::optional<QString>& inlineError() const { return inlineError_; }
    bool isAppleOffered() const { return appleOffered_; }
    // A Google sign-in is being opened, or the service is signing in.
    bool isBusy() const;
    // The "Sign-in failed" alert while it is shown.
    QMessageBox* errorAlert() const { return errorAlert_; }

private:
    void buildHeader(QVBoxLayout& column);
    void buildContent(QVBoxLayout& column);
    QWidget* buildSignedOutContent();
    void buildButtonsStack(QVBoxLayout& stack, QWidget& owner);
    void buildProgressOrError(QVBoxLayout& stack, QWidget& owner);
    void buildFooter(QVBoxLayout& stack, QWidget& owner);
    QWidget* buildSignedInContent();
    void connectSignals();

    // The tasks the buttons start; they outlive the sheet.
    static QCoro::Task<> runGoogleSignIn(QPointer<SignInView> view,
                                         QPointer<AccountManager> manager,
                                         std::function<void()> onSignedIn);
    static QCoro::Task<> runAppleSignIn(QPointer<SignInView> view, QPointer<AccountManager> manager,
                                        std::function<void()> onSignedIn);
    static QCoro::Task<> runSignOut(QPointer<AccountManager> manager,
                                    std::function<void()> onSignedIn);

    // Shows what the session and the view's state call for.
    void render();
    void setPresentingGoogleSignIn(bool presenting);
    void setInlineError(std::optional<QString> error);
    void presentErrorAlert();
    void fitHeight();

    AccountManager& accountManager_;
    const std::function<void()> onSignedIn_;
    const bool appleOffered_;
    ContinuousClock& clock_;

    bool presentingGoogleSignIn_ = false;
    std::optional<QString> inlineError_;

    QWidget* signedOutContent_ = nullptr;
    QWidget* signedInContent_ = nullptr;
    QPushButton* appleButton_ = nullptr;
    QPushButton* googleButton_ = nullptr;
    QWidget* googleGlyph_ = nullptr;
    RecordingPillSpinner* googleSpinner_ = nullptr;
    VLLabel* googleText_ = nullptr;
    QWidget* progressRow_ = nullptr;
    QPushButton* cancelGoogle_ = nullptr;
    VLLabel* errorLine_ = nullptr;
    VLAnimatedVisibility* progressVisibility_ = nullptr;
    VLAnimatedVisibility* errorVisibility_ = nullptr;
    VLLabel* email_ = nullptr;
    VLLabel* displayName_ = nullptr;
    QPushButton* signOutButton_ = nullptr;
    QPointer<QMessageBox> errorAlert_;
};

} // namespace velmora
