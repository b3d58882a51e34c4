#pragma once

#include "VelmoraCore/AppProfile/CodeSignatureStability.h"

#include <QString>

namespace velmora::CodeSignatureInspector {

// How the program at bundlePath is signed. Linux has no code-signing
// service to ask, so the answer is always `unknown`: a signature that never
// changes the program's identity between updates.
CodeSignatureStability inspect(const QString& bundlePath);

} // namespace velmora::CodeSignatureInspector
