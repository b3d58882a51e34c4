#pragma once

#include <QColor>
#include <QString>

namespace velmora {

// What the onboarding logo mark tells: the stage of the setup journey, and
// for listening the live input level (nominally 0 … 1).
class SonarMarkState {
public:
    enum class Case { dormant = 0, waking = 1, listening = 2, thinking = 3, awake = 4 };

    static SonarMarkState dormant() { return SonarMarkState(Case::dormant); }
    static SonarMarkState waking() { return SonarMarkState(Case::waking); }
    static SonarMarkState listening(double amplitude) {
        return SonarMarkState(Case::listening, amplitude);
    }
    static SonarMarkState thinking() { return SonarMarkState(Case::thinking); }
    static SonarMarkState awake() { return SonarMarkState(Case::awake); }

    Case stateCase() const { return case_; }
    // The listening level as given; 0 in every other state.
    double amplitude() const { return amplitude_; }
    // The listening level clamped into 0 … 1.
    double clampedAmplitude() const;

    // 0 … 1: how bright the ring and bars are drawn.
    double tintIntensity() const;
    bool showsBars() const;
    QString accessibilityLabel() const;

    // The ring and bar colour for an intensity in 0 … 1, from (61, 184, 160)
    // at 0 to (142, 228, 200) at 1.
    static QColor tint(double intensity);

    bool operator==(const SonarMarkState&) const = default;

private:
    explicit SonarMarkState(Case stateCase, double amplitude = 0.0)
        : case_(stateCase), amplitude_(amplitude) {}

    Case case_;
    double amplitude_;
};

} // namespace velmora
