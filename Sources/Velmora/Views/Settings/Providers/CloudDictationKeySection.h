#pragma once

#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SettingsBinding.h"
#include "VelmoraCore/Providers/CloudProvider.h"
#include "VelmoraCore/Support/Time/ContinuousClock.h"

namespace velmora {

class ProviderKeyField;
class SToggle;
class VLSymbolLabel;

// The section of one cloud speech-to-text provider on the Cloud Dictation
// surface: its API key ("Ready" while the field holds text, which says
// nothing of whether the key works), its default model, and its consent to
// sending recording audio.
class CloudDictationKeySection final : public SSection {
    Q_OBJECT

public:
    CloudDictationKeySection(CloudProvider provider, SettingsBinding<bool> consent,
                             ContinuousClock& clock, QWidget* parent = nullptr);

    CloudProvider provider() const { return provider_; }
    ProviderKeyField& keyField() const { return *keyField_; }
    SToggle& consentToggle() const { return *consent_; }

    // Shows text in the field without reporting it as typed, and "Ready"
    // as it says.
    void setKeyText(const QString& text);
    bool showsReady() const;

private:
    const CloudProvider provider_;
    ProviderKeyField* keyField_ = nullptr;
    VLSymbolLabel* ready_ = nullptr;
    SToggle* consent_ = nullptr;
};

} // namespace velmora
