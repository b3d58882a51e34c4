#pragma once

#include <QWidget>

#include <functional>
#include <memory>

namespace velmora {

class UserDefaultsStore;

// The first-run welcome: one page whose button finishes onboarding. The
// finish records onboarding as completed for the current product series,
// then calls onComplete.
class OnboardingView final : public QWidget {
    Q_OBJECT

public:
    OnboardingView(std::shared_ptr<UserDefaultsStore> defaults, std::function<void()> onComplete,
                   QWidget* parent = nullptr);

    void finish();

private:
    const std::shared_ptr<UserDefaultsStore> defaults_;
    const std::function<void()> onComplete_;
};

} // namespace velmora
