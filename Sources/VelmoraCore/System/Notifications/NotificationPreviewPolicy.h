#pragma once

#include <QString>

// What the completion notice says about the transcript.
namespace velmora::NotificationPreviewPolicy {

// How many characters of the transcript the completion notice shows.
inline constexpr int completionPreviewLimit = 100;

// With previews off, a sentence that hides the text. With previews on, the
// trimmed preview cut to previewLimit user-perceived characters (no mark
// where it was cut), or a plain sentence when nothing is left.
QString transcriptionBody(const QString& preview, bool previewsEnabled, int previewLimit);

} // namespace velmora::NotificationPreviewPolicy
