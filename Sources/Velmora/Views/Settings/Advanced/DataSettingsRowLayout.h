#pragma once

#include <QList>

class QHBoxLayout;
class QWidget;

namespace velmora {

// The layout of most rows of the data settings: a column of text lines at
// the leading edge, 2 apart, and the row's controls side by side at the
// trailing edge, 8 apart; the column and the controls sit at the top, 12
// apart.
QHBoxLayout* makeDataSettingsRowLayout(const QList<QWidget*>& lines,
                                       const QList<QWidget*>& controls);

} // namespace velmora
