#pragma once

#include "VelmoraCore/Account/Account.h"
#include "VelmoraCore/AppProfile/AppDistributionChannel.h"
#include "VelmoraCore/AppProfile/AppDistributionTarget.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>

class QPushButton;

namespace velmora {

class AccountManager;
class SignInView;
class VLLabel;

// The About page's Account section: the account signed in to the maker's
// service (its initials, name and address, with "Sign out") or "Not signed
// in" with "Sign in", which opens the sign-in sheet over the page's window.
// Follows every change of the account manager's session; an account being
// refreshed already shows as signed in.
class AboutAccountSection : public QWidget {
    Q_OBJECT

public:
    static inline const QString notSignedInText = QStringLiteral("Not signed in");

    explicit AboutAccountSection(AccountManager& accountManager, AppDistributionChannel channel,
                                 ContinuousClock& clock, QWidget* parent = nullptr);

    // The first letters of the first two words of the display name (or,
    // without one, of the address), upper-cased; a word is a run of letters
    // and digits. Without any word, the address's first letter.
    static QString initials(const Account& account);

    // The sign-in sheet while it is open.
    SignInView* signInSheet() const;
    void showSignInSheet();

    QWidget& badge() const { return *badge_; }
    VLLabel& firstLine() const { return *firstLine_; }
    VLLabel& secondLine() const { return *secondLine_; }
    QPushButton& accountButton() const { return *button_; }

private:
    void render();
    void accountButtonPressed();

    AccountManager& accountManager_;
    const AppDistributionChannel channel_;
    ContinuousClock& clock_;
    QWidget* badge_ = nullptr;
    VLLabel* firstLine_ = nullptr;
    VLLabel* secondLine_ = nullptr;
    QPushButton* button_ = nullptr;
    QPointer<SignInView> signInSheet_;
};

} // namespace velmora
