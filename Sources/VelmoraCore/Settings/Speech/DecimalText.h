#pragma once

#include <QString>

// Numbers as the settings show them: a fixed count of decimals after a
// point, no grouping, whatever the user's locale.
namespace velmora::DecimalText {

// "%.1f": 2.4 gives "2.4".
QString oneDecimal(double value);
// "%.3f": 0.02 gives "0.020".
QString threeDecimals(double value);

} // namespace velmora::DecimalText
