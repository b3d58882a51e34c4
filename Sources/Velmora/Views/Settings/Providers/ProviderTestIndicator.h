#pragma once

#include "VelmoraCore/Enhancement/ProviderConnectionTest.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

#include <QWidget>

#include <optional>

class QLabel;
class QPushButton;

namespace velmora {

class VLAnimatedVisibility;
class VLSymbolLabel;

// The last connection test of one provider: nothing, "Connected (412ms)",
// or "Failed" with a Retry button above the failure's text (two lines at
// most, selectable). Each appears and leaves with a fade and a scale.
class ProviderTestIndicator final : public QWidget {
    Q_OBJECT

public:
    static constexpr int messageMaximumWidth = 240;

    ProviderTestIndicator(const QString& providerName, ContinuousClock& clock,
                          QWidget* parent = nullptr);

    void setResult(const std::optional<ProviderConnectionTest::Result>& result);
    const std::optional<ProviderConnectionTest::Result>& result() const { return result_; }
    void setRetryEnabled(bool enabled);

    bool showsSuccess() const;
    bool showsFailure() const;
    QString successText() const;
    QString failureText() const;
    QPushButton& retryButton() const { return *retry_; }

Q_SIGNALS:
    void retryRequested();

private:
    QWidget* buildFailure(const QString& providerName);

    std::optional<ProviderConnectionTest::Result> result_;
    VLSymbolLabel* success_;
    VLAnimatedVisibility* successVisibility_;
    QWidget* failure_;
    VLAnimatedVisibility* failureVisibility_;
    QPushButton* retry_ = nullptr;
    QLabel* message_ = nullptr;
};

} // namespace velmora
