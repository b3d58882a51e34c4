/*
 * Answers with a constant and ignores the path it is given.
 */
#include "CodeSignatureInspector.h"

namespace velmora::CodeSignatureInspector {

CodeSignatureStability inspect(const QString& /*bundlePath*/) {
    return CodeSignatureStability::unknown();
}

} // namespace velmora::CodeSignatureInspector
