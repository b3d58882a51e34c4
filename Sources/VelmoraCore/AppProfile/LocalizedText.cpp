/*
 * Stores the key and translates it on the first read, so translators must be installed before
 * text() is first called.
 */
#include "LocalizedText.h"

#include <QCoreApplication>

namespace velmora {

LocalizedText::LocalizedText(const char* context, const char* sourceText)
    : context_(context), sourceText_(sourceText) {}

const QString& LocalizedText::text() const {
    std::call_once(lookedUp_,
                   [this] { text_ = QCoreApplication::translate(context_, sourceText_); });
    return text_;
}

} // namespace velmora
