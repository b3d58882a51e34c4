#pragma once

#include <QString>

namespace velmora {

// The desktop's name for the kind of file an export writes with this
// extension ("SubRip subtitles" for "srt", from the shared MIME database),
// or fallback where it knows none. Shown in save panels' file type filters.
QString exportFileTypeName(const QString& extension, const QString& fallback);

} // namespace velmora
