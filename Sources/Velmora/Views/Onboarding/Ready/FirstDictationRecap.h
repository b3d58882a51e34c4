#pragma once

#include "Velmora/Views/Onboarding/OnboardingCard.h"

#include <QString>

namespace velmora {

class VLTruncatedText;

// The card that recalls the passing test dictation: "First dictation
// captured" with a check, then its text in at most three lines, which the
// user can select and copy.
class FirstDictationRecap : public OnboardingCard {
    Q_OBJECT

public:
    static constexpr int previewLineLimit = 3;

    explicit FirstDictationRecap(QWidget* parent = nullptr);

    void setPreview(const QString& preview);
    VLTruncatedText& preview() const { return *preview_; }

private:
    VLTruncatedText* preview_;
};

} // namespace velmora
