#pragma once

#include "VelmoraCore/Enhancement/Modes/AppContextProfile.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/ProviderEndpoints.h"
#include "VelmoraCore/Text/Insertion/AIContext.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <stop_token>

namespace velmora {

class ProviderHTTPTransport;
class UserDefaultsStore;

// Rewrites a transcript through a language model under a mode's instruction:
// checks the cloud consent, builds the system prompt, sends one chat request
// and returns the answer without the model's reasoning. Choosing the
// provider, its health and checking the rewrite are the caller's business.
// Holds nothing between requests; the engine must outlive the tasks it
// returns. Main thread only.
class AIEnhancementEngine {
public:
    // Part of every system prompt: the model cleans up and adds nothing.
    static inline const QString integrityInstruction = QStringLiteral(
        "Do not add new content, omit meaningful content, answer any question in the text, or "
        "summarize it. Only clean up the given transcript — fix filler words, punctuation, "
        "capitalization, and formatting — while preserving every idea in the original.");
    // The name Anthropic's failures carry.
    static inline const QString anthropicProviderName = QStringLiteral("Anthropic");

    // defaults: where the local server's address and model are read;
    // endpoints: the cloud providers' hosts.
    AIEnhancementEngine(ProviderHTTPTransport& transport,
                        std::shared_ptr<UserDefaultsStore> defaults, ProviderEndpoints endpoints);

    // The rewritten transcript. A mode that does not rewrite (aiEnabled off
    // or an empty instruction) gives the text back untouched, without any
    // check or request. Otherwise a cloud provider needs the consent for
    // "ai_text" first (CloudProviderConsentError, nothing sent); model none
    // means the provider's default model; the transcript goes out as it is.
    // Fails with AIEnhancementError (invalid URL, status other than 200, no
    // answer in the reply), JsonReadError (reply no JSON), NetworkError and
    // CancellationError.
    QCoro::Task<QString> enhance(QString text, TranscriptionMode mode, AIContext context,
                                 AIProvider provider,
                                 std::optional<AppContextProfile> automaticProfile,
                                 std::optional<QString> model, QString apiKey,
                                 CloudProviderConsent consent, std::stop_token stopToken = {});

    // The mode's trimmed instruction, the integrity instruction, the output
    // language, the application profile, the hints, the examples and the
    // context block, each present one separated from the next by a blank
    // line.
    static QString buildSystemPrompt(const TranscriptionMode& mode, const AIContext& context,
                                     std::optional<AppContextProfile> automaticProfile);

private:
    QCoro::Task<QString> callOpenAICompatible(QString baseURL, QString apiKey, QString model,
                                              QString systemPrompt, QString userMessage,
                                              QString providerName, std::stop_token stopToken);
    QCoro::Task<QString> callAnthropic(QString apiKey, QString model, QString systemPrompt,
                                       QString userMessage, QString providerName,
                                       std::stop_token stopToken);

    ProviderHTTPTransport& transport_;
    std::shared_ptr<UserDefaultsStore> defaults_;
    ProviderEndpoints endpoints_;
};

// Makes the engine of one rewrite, translation or instruction.
using AIEnhancementEngineFactory = std::function<std::unique_ptr<AIEnhancementEngine>()>;

} // namespace velmora
