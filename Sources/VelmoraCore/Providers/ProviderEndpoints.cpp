/*
 * Holds the lookups behind ProviderEndpoints: one function points all hosts at a single origin,
 * and two overloads pick the host for a language-model or a speech provider.
 */
#include "ProviderEndpoints.h"

#include "VelmoraCore/Providers/AIProvider.h"
#include "VelmoraCore/Providers/CloudProvider.h"

namespace velmora {

ProviderEndpoints ProviderEndpoints::allAt(const QString& origin) {
    ProviderEndpoints endpoints;
    // The list has to name each host member: one left out would keep its public default, and
    // requests meant for the given origin would go there instead.
    for (QString* host :
         {&endpoints.openAI, &endpoints.anthropic, &endpoints.gemini, &endpoints.groq,
          &endpoints.xai, &endpoints.deepSeek, &endpoints.mistral, &endpoints.cerebras,
          &endpoints.openRouter, &endpoints.deepgram, &endpoints.together, &endpoints.assemblyAI}) {
        *host = origin;
    }
    return endpoints;
}

QString ProviderEndpoints::host(AIProvider provider) const {
    // There is no default label, so a compiler can warn when a new enumerator lacks its case.
    switch (provider) {
    case AIProvider::openAI:
        return openAI;
    case AIProvider::anthropic:
        return anthropic;
    case AIProvider::gemini:
        return gemini;
    case AIProvider::groq:
        return groq;
    case AIProvider::xai:
        return xai;
    case AIProvider::deepSeek:
        return deepSeek;
    case AIProvider::mistral:
        return mistral;
    case AIProvider::cerebras:
        return cerebras;
    case AIProvider::openRouter:
        return openRouter;
    case AIProvider::ollama:
        return {};
    }
    Q_UNREACHABLE();
    return {};
}

QString ProviderEndpoints::host(CloudProvider provider) const {
    switch (provider) {
    case CloudProvider::openAI:
        return openAI;
    case CloudProvider::deepgram:
        return deepgram;
    case CloudProvider::groq:
        return groq;
    }
    Q_UNREACHABLE();
    return {};
}

} // namespace velmora
