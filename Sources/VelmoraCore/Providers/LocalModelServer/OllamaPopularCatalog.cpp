/*
 * Holds the suggested downloads as a single read-only list, each entry giving the server's model
 * tag, a one-line description and the parameter count as text.
 */
#include "OllamaPopularCatalog.h"

namespace velmora::OllamaPopularCatalog {

const QList<OllamaPopularModel>& models() {
    // A function-local static is built on the first call, thread-safely and without depending on
    // initialisation order between source files. The first name equals
    // OllamaModelManager::fallbackModelName, so a change to either means checking the other.
    static const QList<OllamaPopularModel> catalogue{
        {QStringLiteral("llama3.2"), QStringLiteral("Fast, efficient general-purpose model"),
         QStringLiteral("3B")},
        {QStringLiteral("llama3.2:1b"), QStringLiteral("Ultra-light for quick responses"),
         QStringLiteral("1B")},
        {QStringLiteral("llama3.1:8b"),
         QStringLiteral("Strong reasoning and instruction following"), QStringLiteral("8B")},
        {QStringLiteral("mistral"), QStringLiteral("Excellent for text editing and formatting"),
         QStringLiteral("7B")},
        {QStringLiteral("phi3"), QStringLiteral("Microsoft's compact powerhouse"),
         QStringLiteral("3.8B")},
        {QStringLiteral("gemma2:2b"), QStringLiteral("Google's efficient small model"),
         QStringLiteral("2B")},
        {QStringLiteral("qwen2.5:3b"), QStringLiteral("Alibaba's multilingual model"),
         QStringLiteral("3B")},
        {QStringLiteral("deepseek-r1:8b"), QStringLiteral("Strong reasoning with chain-of-thought"),
         QStringLiteral("8B")},
    };
    return catalogue;
}

} // namespace velmora::OllamaPopularCatalog
