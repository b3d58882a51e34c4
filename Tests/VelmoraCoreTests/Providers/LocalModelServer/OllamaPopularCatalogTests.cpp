/*
 * Pins the suggested models with their texts and checks that the Ollama provider offers the same
 * ids. The lists are compared in order, so moving an entry fails as well as changing one.
 */
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaPopularCatalog.h"

#include <gtest/gtest.h>

namespace velmora {
namespace {

TEST(OllamaPopularCatalogTests, EightSuggestedModelsInOrder) {
    const QList<OllamaPopularModel> expected{
        {"llama3.2", "Fast, efficient general-purpose model", "3B"},
        {"llama3.2:1b", "Ultra-light for quick responses", "1B"},
        {"llama3.1:8b", "Strong reasoning and instruction following", "8B"},
        {"mistral", "Excellent for text editing and formatting", "7B"},
        {"phi3", "Microsoft's compact powerhouse", "3.8B"},
        {"gemma2:2b", "Google's efficient small model", "2B"},
        {"qwen2.5:3b", "Alibaba's multilingual model", "3B"},
        {"deepseek-r1:8b", "Strong reasoning with chain-of-thought", "8B"},
    };
    EXPECT_EQ(OllamaPopularCatalog::models(), expected);

    // The ids come from the expected list, not from the catalog, so a change on either side shows
    // up.
    QStringList names;
    for (const OllamaPopularModel& model : expected) {
        names.append(model.id());
    }
    EXPECT_EQ(availableModels(AIProvider::ollama), names);
}

} // namespace
} // namespace velmora
