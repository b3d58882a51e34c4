#pragma once

#include "VelmoraCore/Enhancement/AIEnhancementEngine.h"
#include "VelmoraCore/Enhancement/EnhancementOutcome.h"
#include "VelmoraCore/Enhancement/InstructionRewrite.h"
#include "VelmoraCore/Enhancement/Modes/AppContextProfile.h"
#include "VelmoraCore/Enhancement/Modes/TranscriptionMode.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Text/Insertion/AIContext.h"
#include "VelmoraCore/Text/Insertion/AccessibilityContextCapture.h"

#include <QLoggingCategory>
#include <QString>
#include <QtGlobal>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>
#include <set>

namespace velmora {

class AIEnhancementProviderHealth;
class APIKeyManager;
class AccessibilityContextProvider;
class Pasteboard;

// The dictation and the file job a rewrite belongs to; none for either
// belongs to no session.
struct EnhancementSessions {
    std::optional<quint64> live{};
    std::optional<quint64> file{};
};

// The language model's rewrite of a finished transcript, for a dictation, a
// file job or the Smart mode's preview, and its answer to a command mode's
// instruction. Chooses the provider (the mode's, else the default one, else
// a keyed one), sends the context the mode allows, skips a provider whose
// recent failures opened its circuit, and keeps the text when the rewrite
// fails or does not look like the transcript; the Smart mode cleans the text
// locally wherever another mode keeps it. Reports what happened to the
// listener with the sessions the caller named, so the owner can drop the
// outcome of a superseded dictation or file job.
//
// Main thread only; the services given must outlive it.
class TranscriptEnhancer {
public:
    using Sessions = EnhancementSessions;

    struct Services {
        AppPreferences preferences;
        APIKeyManager* apiKeys = nullptr;
        AIEnhancementProviderHealth* providerHealth = nullptr;
        // Who is in front and what is selected, for the modes that read it.
        AccessibilityContextProvider* accessibilityContext = nullptr;
        // The clipboard, for the modes that read it.
        std::shared_ptr<Pasteboard> pasteboard{};
        // The engine of one rewrite or instruction.
        AIEnhancementEngineFactory makeEngine{};
        // Where the choices and failures are logged.
        QMessageLogger::CategoryFunction log = nullptr;
    };

    struct Listener {
        // What one rewrite came to.
        std::function<void(const EnhancementOutcome&, const Sessions&)> outcome{};
    };

    // Every service is required.
    TranscriptEnhancer(Services services, Listener listener);

    // The rewrite, the Smart mode's local clean-up or text unchanged; never
    // throws. Reports one outcome with sessions.
    QCoro::Task<QString> enhanceWithAI(QString text, TranscriptionMode mode,
                                       Sessions sessions = {});
    // The rewrite by provider, which needs a key unless it is the local
    // server; otherwise as enhanceWithAI().
    QCoro::Task<QString> doEnhance(QString text, TranscriptionMode mode, AIProvider provider,
                                   Sessions sessions = {});
    // The language model's result for a command mode's instruction, through
    // the provider's default model and without the integrity gate. The
    // context is the one captured with the selection, else read now.
    QCoro::Task<InstructionRewrite>
    enhanceCommandModeInstruction(QString instruction,
                                  std::optional<AccessibilityContextCapture> captured,
                                  TranscriptionMode mode);

    // The local server and every provider with a non-empty key.
    std::set<AIProvider> availableAIProviders() const;

    // When set, takes over the whole of enhanceWithAI().
    std::function<QCoro::Task<QString>(QString, TranscriptionMode)> aiEnhancementOverride;

private:
    // The context a mode allows, with its automatic profile.
    struct ModeContext {
        AIContext context;
        std::optional<AppContextProfile> profile;
    };

    // The engine's answer, or what its request failed with.
    struct ProviderAnswer {
        QString text;
        // Null when the request succeeded.
        QString failure;
        // The enhancer went while the request was out: nothing of it may be
        // touched any more.
        bool enhancerGone = false;
    };

    // The mode's provider, else the default one; none when unknown.
    std::optional<AIProvider> requestedProvider(const TranscriptionMode& mode) const;
    std::optional<AIProvider> chosenProvider(const TranscriptionMode& mode) const;
    ModeContext modeContext(const TranscriptionMode& mode,
                            const std::optional<AccessibilityContextCapture>& captured) const;
    // Sends one request and records its success or failure in the
    // provider's health.
    QCoro::Task<ProviderAnswer> ask(AIEnhancementEngine& engine, QString text,
                                    TranscriptionMode mode, ModeContext sent, AIProvider provider,
                                    std::optional<QString> model, QString apiKey);
    QCoro::Task<QString> performEnhancement(QString text, TranscriptionMode mode,
                                            AIProvider provider, QString apiKey, Sessions sessions);
    // Spoken commands, fillers, capitals and punctuation, whatever the
    // user's clean-up settings say, with the user's replacements.
    QString applyLocalSmartCleanup(const QString& text, const Sessions& sessions);
    void report(const EnhancementOutcome& outcome, const Sessions& sessions) const;

    const AppPreferences preferences_;
    APIKeyManager& apiKeys_;
    AIEnhancementProviderHealth& providerHealth_;
    AccessibilityContextProvider& accessibilityContext_;
    const std::shared_ptr<Pasteboard> pasteboard_;
    const AIEnhancementEngineFactory makeEngine_;
    const QMessageLogger::CategoryFunction log_;
    const Listener listener_;
    // Expires with the enhancer: a request still out when its owner goes
    // comes back to frames that must no longer reach it.
    const std::shared_ptr<const bool> lifetime_ = std::make_shared<const bool>(true);
};

} // namespace velmora
