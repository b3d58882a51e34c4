#include "DataManagementSupport.h"

#include <QLocale>

#include <array>
#include <cstdint>

namespace velmora::DataManagementSupport {

namespace {

struct ByteCountUnit {
    // The size of the smallest step shown: the unit divided by ten for each
    // fraction digit.
    std::uint64_t stepBytes;
    int fractionDigits;
    const char* symbol;

    std::uint64_t stepsPerUnit() const {
        std::uint64_t steps = 1;
        for (int digit = 0; digit < fractionDigits; ++digit) {
            steps *= 10;
        }
        return steps;
    }
};

// Decimal units, as file managers show file sizes.
constexpr std::array byteCountUnits{
    ByteCountUnit{1'000, 0, "KB"},
    ByteCountUnit{100'000, 1, "MB"},
    ByteCountUnit{10'000'000, 2, "GB"},
};

// The magnitude in whole steps, rounded half up; exact in integers, so a
// count halfway between two steps never rounds the wrong way.
std::uint64_t roundedSteps(std::uint64_t magnitude, const ByteCountUnit& unit) {
    return magnitude / unit.stepBytes + (magnitude % unit.stepBytes >= unit.stepBytes / 2 ? 1 : 0);
}

// The one formatter every caller shares: a fixed English locale, so a size
// reads the same whatever the process's locale.
class ByteCountFormatter {
public:
    QString string(qint64 byteCount) const {
        // Unsigned, so the most negative count has a magnitude too.
        const std::uint64_t magnitude =
            byteCount < 0 ? std::uint64_t{0} - static_cast<std::uint64_t>(byteCount)
                          : static_cast<std::uint64_t>(byteCount);
        std::size_t unitIndex = 0;
        std::uint64_t steps = roundedSteps(magnitude, byteCountUnits[0]);
        while (steps >= 1'000 * byteCountUnits[unitIndex].stepsPerUnit() &&
               unitIndex + 1 < byteCountUnits.size()) {
            ++unitIndex;
            steps = roundedSteps(magnitude, byteCountUnits[unitIndex]);
        }
        const ByteCountUnit& unit = byteCountUnits[unitIndex];
        // Trailing zero fraction digits are dropped by the shortest form.
        const double amount = static_cast<double>(steps) / static_cast<double>(unit.stepsPerUnit());
        const bool isNegative = byteCount < 0 && steps > 0;
        return QStringLiteral("%1%2 %3").arg(
            isNegative ? QStringLiteral("-") : QString(),
            locale.toString(amount, 'f', QLocale::FloatingPointShortest),
            QLatin1String(unit.symbol));
    }

private:
    const QLocale locale{QLocale::English, QLocale::UnitedStates};
};

const ByteCountFormatter& sharedByteCountFormatter() {
    static const ByteCountFormatter formatter;
    return formatter;
}

} // namespace

QString formattedByteCount(qint64 byteCount) {
    return sharedByteCountFormatter().string(byteCount);
}

} // namespace velmora::DataManagementSupport
