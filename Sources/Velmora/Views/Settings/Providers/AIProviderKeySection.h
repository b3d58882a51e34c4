#pragma once

#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsBinding.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

class QPushButton;

namespace velmora {

class ProviderKeyField;
class ProviderTestIndicator;
class RecordingPillSpinner;
class SToggle;

// The section of one cloud language-model provider on the Enhancement
// surface: its API key with the connection test (button and last result),
// and its consent to cloud AI requests. The section shows what the page
// tells it and reports what the user does.
class AIProviderKeySection final : public SSection {
    Q_OBJECT

public:
    // The consent data categories the disclosure names.
    static QStringList consentCategories();

    AIProviderKeySection(AIProvider provider, SettingsBinding<bool> consent, ContinuousClock& clock,
                         QWidget* parent = nullptr);

    AIProvider provider() const { return provider_; }
    ProviderKeyField& keyField() const { return *keyField_; }
    ProviderTestIndicator& indicator() const { return *indicator_; }
    QPushButton& testButton() const { return *testButton_; }
    SToggle& consentToggle() const { return *consent_; }

    // thisProvider: this provider's test runs (the spinner replaces the
    // button's label); anyProvider: some test runs (the buttons wait).
    void setTesting(bool thisProvider, bool anyProvider);
    bool showsSpinner() const;

Q_SIGNALS:
    void testRequested();

private:
    QWidget* buildKeyRow(ContinuousClock& clock);
    QWidget* buildTestButton(ContinuousClock& clock);

    const AIProvider provider_;
    ProviderKeyField* keyField_ = nullptr;
    ProviderTestIndicator* indicator_ = nullptr;
    QPushButton* testButton_ = nullptr;
    RecordingPillSpinner* spinner_ = nullptr;
    SToggle* consent_ = nullptr;
};

} // namespace velmora
