#pragma once

#include <QLoggingCategory>

namespace velmora {

// "com.dantrel.AIEnhancement": language-model requests and their failures.
// Never carries a key, a prompt, a transcript or a provider's error body.
Q_DECLARE_LOGGING_CATEGORY(lcAIEnhancement)

} // namespace velmora
