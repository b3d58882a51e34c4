#pragma once

#include "VelmoraCore/Library/Exports/TranscriptExportFormat.h"

#include <QString>

#include <functional>

class QMenu;
class QObject;

namespace velmora {

// The export entries a transcript's menus offer, one per format in export
// order ("Text (.txt)…", "Markdown (.md)…", …), each calling `onExport`
// with its format while `context` lives.
void addTranscriptExportActions(QMenu& menu, QObject& context,
                                std::function<void(TranscriptExportFormat)> onExport);

} // namespace velmora
