#pragma once

#include <QString>
#include <QWidget>

class QHBoxLayout;
class QLabel;
class QPushButton;

namespace velmora {

class AccountManager;
class OnboardingFlowState;
class VLLabel;
struct OnboardingStepContext;

// The optional account offer below the modes step. Signed out, "Sign in"
// asks the flow for the sign-in sheet; signed in (a refreshing session
// counts), "Sign out" signs out at once. Redrawn on every change of the
// account session.
class OnboardingSignInCard : public QWidget {
    Q_OBJECT

public:
    static inline const QString signedOutBody =
        QStringLiteral("An account unlocks Dantrel Cloud, the hosted transcription service. "
                       "Local dictation works without one.");
    static inline const QString signedInBody =
        QStringLiteral("Account ready. Local dictation still works without one.");
    static inline const QString signInHelp = QStringLiteral("Open the Dantrel sign-in sheet");

    explicit OnboardingSignInCard(const OnboardingStepContext& context, QWidget* parent = nullptr);

    bool showsSignedIn() const { return signedIn_; }

private:
    void render();
    QPushButton* makeCallToAction(bool isSignedIn);

    AccountManager& accounts_;
    OnboardingFlowState& state_;
    bool signedIn_ = false;
    QLabel* icon_;
    VLLabel* title_;
    VLLabel* body_;
    QHBoxLayout* row_;
    QPushButton* callToAction_ = nullptr;
};

} // namespace velmora
