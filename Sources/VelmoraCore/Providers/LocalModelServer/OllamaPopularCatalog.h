#pragma once

#include "VelmoraCore/Providers/LocalModelServer/OllamaPopularModel.h"

#include <QList>

// The fixed list of local models suggested for download; its names are also
// the model choices of the local provider, in the same order.
namespace velmora::OllamaPopularCatalog {

// Eight models, "llama3.2" first; built once.
const QList<OllamaPopularModel>& models();

} // namespace velmora::OllamaPopularCatalog
