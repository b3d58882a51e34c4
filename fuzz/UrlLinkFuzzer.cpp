// A link another program opens (velmora://, dantrel://): any text, read as a
// URL the tolerant way a launch's argument is and strictly, handed to the
// handler of each distribution channel.
#include "VelmoraCore/Automation/URLSchemeHandler.h"

#include <QString>
#include <QUrl>

#include <cstddef>
#include <cstdint>

using namespace velmora;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QString text =
        QString::fromUtf8(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    for (const AppDistributionChannel channel : allAppDistributionChannels) {
        const URLSchemeHandler handler(channel);
        handler.parse(QUrl(text));
        handler.parse(QUrl(text, QUrl::StrictMode));
    }
    return 0;
}
