/*
 * Maps a stage and its input level to the values the mark needs: brightness, bar visibility,
 * spoken label and colour. The functions depend on nothing but the stored stage and level or their
 * argument.
 */
#include "SonarMarkState.h"

#include <algorithm>

namespace velmora {

double SonarMarkState::clampedAmplitude() const {
    return std::clamp(amplitude_, 0.0, 1.0);
}

double SonarMarkState::tintIntensity() const {
    switch (case_) {
    case Case::dormant:
        return 0.2;
    case Case::waking:
        return 0.25;
    case Case::listening:
        // Listening starts at 0.35 and climbs with the level: 0.5 gives 0.35 + 0.65 * 0.5 = 0.675.
        // Negative levels stay at 0.35 and levels above 1 stop at 1.0.
        return amplitude_ <= 0.0 ? 0.35 : std::min(1.0, 0.35 + 0.65 * std::min(amplitude_, 1.0));
    case Case::thinking:
        return 0.5;
    case Case::awake:
        break;
    }
    return 1.0;
}

bool SonarMarkState::showsBars() const {
    return case_ != Case::dormant && case_ != Case::waking;
}

QString SonarMarkState::accessibilityLabel() const {
    switch (case_) {
    case Case::dormant:
        return QStringLiteral("Ready to begin setup");
    case Case::waking:
        return QStringLiteral("Getting ready");
    case Case::listening:
        return QStringLiteral("Listening");
    case Case::thinking:
        return QStringLiteral("Preparing your setup");
    case Case::awake:
        break;
    }
    return QStringLiteral("Setup ready");
}

QColor SonarMarkState::tint(double intensity) {
    // Clamping keeps the colour between the two end points; 0.5 gives (101.5, 206, 180) before the
    // division by 255.
    const double t = std::clamp(intensity, 0.0, 1.0);
    return QColor::fromRgbF(static_cast<float>((61 + 81 * t) / 255),
                            static_cast<float>((184 + 44 * t) / 255),
                            static_cast<float>((160 + 40 * t) / 255), 1.0F);
}

} // namespace velmora
