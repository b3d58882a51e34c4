#include "DecimalText.h"

namespace velmora::DecimalText {

// Qt's own printf writes a point in every locale.

QString oneDecimal(double value) {
    return QString::asprintf("%.1f", value);
}

QString threeDecimals(double value) {
    return QString::asprintf("%.3f", value);
}

} // namespace velmora::DecimalText
