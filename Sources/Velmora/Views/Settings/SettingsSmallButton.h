#pragma once

#include <QString>

class QPushButton;

namespace velmora {

// The small bordered button of a settings row, in caption type, with its
// help as tooltip; the caller places it.
QPushButton* makeSettingsSmallButton(const QString& text, const QString& help,
                                     const char* objectName);

} // namespace velmora
