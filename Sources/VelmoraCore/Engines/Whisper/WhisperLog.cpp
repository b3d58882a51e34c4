#include "WhisperLog.h"

#include <QByteArray>
#include <QString>

#include <whisper.h>

#include <mutex>

namespace velmora {

Q_LOGGING_CATEGORY(lcWhisper, "com.dantrel.whisper", QtInfoMsg)

namespace {

// whisper.cpp hands over one line at a time, ending in a newline, or a
// fragment that continues the previous line; each becomes one message.
void forwardToCategory(ggml_log_level /*level*/, const char* text, void* /*userData*/) {
    if (text == nullptr || !lcWhisper().isDebugEnabled()) {
        return;
    }
    const QByteArray line = QByteArray(text).trimmed();
    if (!line.isEmpty()) {
        qCDebug(lcWhisper).noquote() << QString::fromUtf8(line);
    }
}

} // namespace

void routeWhisperLogging() {
    static std::once_flag routed;
    std::call_once(routed, [] { whisper_log_set(forwardToCategory, nullptr); });
}

} // namespace velmora
