/*
 * Defines the category object behind the header's declaration, used for enhancement logging.
 */
#include "AIEnhancementLog.h"

namespace velmora {

Q_LOGGING_CATEGORY(lcAIEnhancement, "com.dantrel.AIEnhancement")

} // namespace velmora
