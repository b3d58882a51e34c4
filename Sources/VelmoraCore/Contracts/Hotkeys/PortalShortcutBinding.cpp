/*
 * Builds a portal trigger by resolving the key's name first, then testing the stored mask against
 * a table of modifier words and joining the matches.
 */
#include "PortalShortcutBinding.h"

#include "KeyCodes.h"

#include <QStringList>

#include <array>

namespace velmora {
namespace {

// The portal's modifier words, in the order triggers list them.
struct PortalModifier {
    qint64 storedBit;
    const char* word;
};

// Table order is output order: mask 786432 (262144 + 524288) with key d gives "CTRL+ALT+d". Mask
// bits without a row are ignored.
constexpr std::array portalModifiers{
    PortalModifier{KeyCodes::controlFlag, "CTRL"},
    PortalModifier{KeyCodes::optionFlag, "ALT"},
    PortalModifier{KeyCodes::shiftFlag, "SHIFT"},
    PortalModifier{KeyCodes::commandFlag, "LOGO"},
};

} // namespace

std::optional<QString> PortalShortcutBinding::triggerOf(qint64 keyCode, qint64 storedModifiers) {
    const std::optional<QString> keyName = KeyCodes::keysymName(keyCode);
    if (!keyName) {
        return std::nullopt;
    }
    QStringList parts;
    for (const PortalModifier& modifier : portalModifiers) {
        if ((storedModifiers & modifier.storedBit) != 0) {
            parts.push_back(QString::fromLatin1(modifier.word));
        }
    }
    parts.push_back(*keyName);
    return parts.join(u'+');
}

} // namespace velmora
