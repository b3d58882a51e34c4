#include "AppStoreHotkeyTranslation.h"

#include "VelmoraCore/Platform/X11/KeyCodes.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"

#include <QStringList>

#include <array>

namespace velmora {
namespace {

struct ModifierKeyBits {
    qint64 keyCode;
    qint64 requiredModifier;
    qint64 deviceModifier;
};

// Right and left Command, left Shift, left Option, left Control, right
// Shift, right Option, right Control.
constexpr std::array modifierKeyBits{
    ModifierKeyBits{54, AppStoreHotkeyTranslation::nsCommandBit, 0x10},
    ModifierKeyBits{55, AppStoreHotkeyTranslation::nsCommandBit, 0x08},
    ModifierKeyBits{56, AppStoreHotkeyTranslation::nsShiftBit, 0x02},
    ModifierKeyBits{58, AppStoreHotkeyTranslation::nsOptionBit, 0x20},
    ModifierKeyBits{59, AppStoreHotkeyTranslation::nsControlBit, 0x01},
    ModifierKeyBits{60, AppStoreHotkeyTranslation::nsShiftBit, 0x04},
    ModifierKeyBits{61, AppStoreHotkeyTranslation::nsOptionBit, 0x40},
    ModifierKeyBits{62, AppStoreHotkeyTranslation::nsControlBit, 0x2000},
};

const ModifierKeyBits* bitsOf(qint64 keyCode) {
    for (const ModifierKeyBits& bits : modifierKeyBits) {
        if (bits.keyCode == keyCode) {
            return &bits;
        }
    }
    return nullptr;
}

struct CarbonModifier {
    qint64 nsBit;
    quint32 carbonBit;
};

constexpr std::array carbonModifiers{
    CarbonModifier{AppStoreHotkeyTranslation::nsCommandBit, 256},
    CarbonModifier{AppStoreHotkeyTranslation::nsShiftBit, 512},
    CarbonModifier{AppStoreHotkeyTranslation::nsOptionBit, 2048},
    CarbonModifier{AppStoreHotkeyTranslation::nsControlBit, 4096},
};

// The portal's modifier words, in the order triggers list them.
struct PortalModifier {
    quint32 carbonBit;
    qint64 storedBit;
    const char* word;
};

constexpr std::array portalModifiers{
    PortalModifier{4096, AppStoreHotkeyTranslation::nsControlBit, "CTRL"},
    PortalModifier{2048, AppStoreHotkeyTranslation::nsOptionBit, "ALT"},
    PortalModifier{512, AppStoreHotkeyTranslation::nsShiftBit, "SHIFT"},
    PortalModifier{256, AppStoreHotkeyTranslation::nsCommandBit, "LOGO"},
};

qint64 storedModifiersOf(quint32 carbonModifiers) {
    qint64 stored = 0;
    for (const PortalModifier& modifier : portalModifiers) {
        if ((carbonModifiers & modifier.carbonBit) != 0) {
            stored |= modifier.storedBit;
        }
    }
    return stored;
}

} // namespace

AppStoreHotkeyTranslation::PortalBinding AppStoreHotkeyTranslation::portalBinding() const {
    if (registration.kind != Registration::Kind::chord) {
        return {{}, modifierAloneRefusal};
    }
    const std::optional<QString> trigger =
        portalTrigger(registration.carbonKeyCode, storedModifiersOf(registration.carbonModifiers));
    if (!trigger) {
        return {{}, unnamedKeyRefusal};
    }
    return {*trigger, {}};
}

std::optional<QString> AppStoreHotkeyTranslation::portalTrigger(qint64 keyCode,
                                                                qint64 storedModifiers) {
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

AppStoreHotkeyTranslation AppStoreHotkeyTranslation::withPressesOnly() const {
    AppStoreHotkeyTranslation pressesOnly = *this;
    if (effectiveBehavior == HotkeyInteractionBehavior::automatic ||
        effectiveBehavior == HotkeyInteractionBehavior::pushToTalk) {
        pressesOnly.effectiveBehavior = HotkeyInteractionBehavior::toggle;
    }
    return pressesOnly;
}

bool AppStoreHotkeyTranslation::requiresRegularKeyShortcut() const {
    return registration.kind != Registration::Kind::chord;
}

AppStoreHotkeyTranslation
AppStoreHotkeyTranslation::resolve(qint64 keyCodeRaw, qint64 modifiersRaw,
                                   HotkeyInteractionBehavior configuredBehavior) {
    const qint64 keyCode = keyCodeRaw == 0 ? KeyCodes::space : keyCodeRaw;
    if (const std::optional<qint64> required = requiredModifierRaw(keyCode)) {
        return {Registration::modifierOnly(keyCode, *required), configuredBehavior,
                configuredBehavior};
    }
    if (keyCode == capsLockKeyCode || keyCode == functionKeyCode) {
        return {Registration::modifierOnlyUnsupported(), configuredBehavior,
                HotkeyInteractionBehavior::toggle};
    }
    const qint64 modifiers = modifiersRaw == 0 ? nsOptionBit : modifiersRaw;
    return {Registration::chord(static_cast<quint32>(keyCode), carbonModifierMask(modifiers)),
            configuredBehavior, configuredBehavior};
}

AppStoreHotkeyTranslation
AppStoreHotkeyTranslation::resolve(const UserDefaultsStore& defaults,
                                   HotkeyInteractionBehavior configuredBehavior) {
    return resolve(defaults.integer(AppPreferencesKeys::hotkeyKeyCode),
                   defaults.integer(AppPreferencesKeys::hotkeyModifiers), configuredBehavior);
}

quint32 AppStoreHotkeyTranslation::carbonModifierMask(qint64 nsRaw) {
    quint32 mask = 0;
    for (const CarbonModifier& modifier : carbonModifiers) {
        if ((nsRaw & modifier.nsBit) != 0) {
            mask |= modifier.carbonBit;
        }
    }
    return mask;
}

const QMap<qint64, qint64>& AppStoreHotkeyTranslation::modifierKeyRequiredModifierRaw() {
    static const QMap<qint64, qint64> table = [] {
        QMap<qint64, qint64> required;
        for (const ModifierKeyBits& bits : modifierKeyBits) {
            required.insert(bits.keyCode, bits.requiredModifier);
        }
        return required;
    }();
    return table;
}

const QSet<qint64>& AppStoreHotkeyTranslation::modifierVirtualKeyCodes() {
    static const QSet<qint64> codes = [] {
        QSet<qint64> all{capsLockKeyCode, functionKeyCode};
        for (const ModifierKeyBits& bits : modifierKeyBits) {
            all.insert(bits.keyCode);
        }
        return all;
    }();
    return codes;
}

bool AppStoreHotkeyTranslation::isSupportedStandaloneModifierKeyCode(qint64 keyCode) {
    return bitsOf(keyCode) != nullptr;
}

std::optional<qint64> AppStoreHotkeyTranslation::requiredModifierRaw(qint64 standaloneKeyCode) {
    const ModifierKeyBits* bits = bitsOf(standaloneKeyCode);
    if (bits == nullptr) {
        return std::nullopt;
    }
    return bits->requiredModifier;
}

std::optional<bool> AppStoreHotkeyTranslation::isStandaloneModifierDown(qint64 keyCode,
                                                                        quint64 modifierFlagsRaw) {
    const ModifierKeyBits* bits = bitsOf(keyCode);
    if (bits == nullptr) {
        return std::nullopt;
    }
    if ((modifierFlagsRaw & anyDeviceModifierMask) != 0) {
        return (modifierFlagsRaw & static_cast<quint64>(bits->deviceModifier)) != 0;
    }
    return (modifierFlagsRaw & static_cast<quint64>(bits->requiredModifier)) != 0;
}

std::optional<quint64> AppStoreHotkeyTranslation::deviceModifierBit(qint64 keyCode) {
    const ModifierKeyBits* bits = bitsOf(keyCode);
    if (bits == nullptr) {
        return std::nullopt;
    }
    return static_cast<quint64>(bits->deviceModifier);
}

} // namespace velmora
