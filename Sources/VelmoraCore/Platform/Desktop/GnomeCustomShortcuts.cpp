/*
 * Finds the key chord of the first GNOME custom shortcut whose command runs the program with
 * --hotkey. hotkeyCommandChord drives the rest: it looks up both schemas, chooses the backend,
 * walks the listed paths, tests each command with runsHotkeyCommand and turns the binding of a
 * match into a chord with chordOfAccelerator. An entry that fails a step is skipped, and an empty
 * result means that none was left. Nothing is cached, so each call reads the settings again.
 */
#include "GnomeCustomShortcuts.h"

#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Contracts/Hotkeys/KeyCodes.h"

#include <QFileInfo>

#define G_SETTINGS_ENABLE_BACKEND
#include <gio/gio.h>
#include <gio/gsettingsbackend.h>
#include <xkbcommon/xkbcommon.h>

#include <memory>
#include <utility>

namespace velmora {
namespace {

constexpr const char* mediaKeysSchemaId = "org.gnome.settings-daemon.plugins.media-keys";
constexpr const char* customShortcutSchemaId =
    "org.gnome.settings-daemon.plugins.media-keys.custom-keybinding";
constexpr const char* customShortcutsKey = "custom-keybindings";
const QString hotkeyOption = QStringLiteral("--hotkey");
const QString programName = QStringLiteral("dantrel");

struct ObjectUnref {
    void operator()(gpointer object) const { g_object_unref(object); }
};
struct SchemaUnref {
    void operator()(GSettingsSchema* schema) const { g_settings_schema_unref(schema); }
};
struct VariantUnref {
    void operator()(GVariant* variant) const { g_variant_unref(variant); }
};
using Settings = std::unique_ptr<GSettings, ObjectUnref>;
using Backend = std::unique_ptr<GSettingsBackend, ObjectUnref>;
using Schema = std::unique_ptr<GSettingsSchema, SchemaUnref>;
using Variant = std::unique_ptr<GVariant, VariantUnref>;

// g_settings_new ends the process for a schema that is not installed, so schemas are looked up
// here first and null tells the caller to stop. TRUE also searches the parent sources.
Schema installedSchema(const char* id) {
    GSettingsSchemaSource* const source = g_settings_schema_source_get_default();
    if (source == nullptr) {
        return nullptr;
    }
    return Schema(g_settings_schema_source_lookup(source, id, TRUE));
}

// GSettings refuses a malformed path with a critical warning; a list
// another program wrote may hold one.
bool isSettingsPath(const QString& path) {
    return path.startsWith(u'/') && path.endsWith(u'/') && !path.contains(QStringLiteral("//"));
}

// A key's text: a string, or the first non-empty string of a list (the
// binding's type in some GNOME releases).
QString textOf(GSettings* settings, GSettingsSchema* schema, const char* key) {
    // Reading a key the schema lacks would end the process, so such a key gives empty text
    // instead.
    if (!g_settings_schema_has_key(schema, key)) {
        return {};
    }
    const Variant value(g_settings_get_value(settings, key));
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING)) {
        return QString::fromUtf8(g_variant_get_string(value.get(), nullptr));
    }
    if (g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        const gsize count = g_variant_n_children(value.get());
        for (gsize index = 0; index < count; ++index) {
            // The child comes with a reference of its own, which item releases; the text is copied
            // into the QString before that.
            const Variant item(g_variant_get_child_value(value.get(), index));
            const QString text = QString::fromUtf8(g_variant_get_string(item.get(), nullptr));
            if (!text.isEmpty()) {
                return text;
            }
        }
    }
    return {};
}

QStringList pathsOf(GSettings* settings, GSettingsSchema* schema) {
    QStringList paths;
    if (!g_settings_schema_has_key(schema, customShortcutsKey)) {
        return paths;
    }
    const Variant value(g_settings_get_value(settings, customShortcutsKey));
    if (!g_variant_is_of_type(value.get(), G_VARIANT_TYPE_STRING_ARRAY)) {
        return paths;
    }
    const gsize count = g_variant_n_children(value.get());
    for (gsize index = 0; index < count; ++index) {
        const Variant item(g_variant_get_child_value(value.get(), index));
        paths.append(QString::fromUtf8(g_variant_get_string(item.get(), nullptr)));
    }
    return paths;
}

// The words of a command line as GNOME splits it before running it.
QStringList shellWords(const QString& command) {
    QStringList words;
    gchar** argv = nullptr;
    // Fails on unbalanced quotes and on an empty command; argv then holds nothing to free and the
    // caller gets no words.
    if (!g_shell_parse_argv(command.toUtf8().constData(), nullptr, &argv, nullptr)) {
        return words;
    }
    for (gchar** word = argv; *word != nullptr; ++word) {
        words.append(QString::fromUtf8(*word));
    }
    g_strfreev(argv);
    return words;
}

// Only the last part of a path counts, and it may go on after the name: "/usr/bin/dantrel" and
// "Dantrel.AppImage" both match.
bool namesProgram(const QString& argument) {
    const QString name = QFileInfo(argument).fileName();
    return name.startsWith(programName, Qt::CaseInsensitive) ||
           name.compare(AppBranding::desktopApplicationId, Qt::CaseInsensitive) == 0;
}

std::optional<qint64> modifierFlagNamed(const QString& name) {
    const QString lower = name.toLower();
    if (lower == u"shift") {
        return KeyCodes::shiftFlag;
    }
    if (lower == u"control" || lower == u"ctrl" || lower == u"ctl" || lower == u"primary") {
        return KeyCodes::controlFlag;
    }
    if (lower == u"alt" || lower == u"mod1") {
        return KeyCodes::optionFlag;
    }
    if (lower == u"super") {
        return KeyCodes::commandFlag;
    }
    // Meta, Hyper and the other numbered modifiers have no stored flag.
    return std::nullopt;
}

} // namespace

GnomeCustomShortcuts GnomeCustomShortcuts::fromKeyFile(QString path) {
    GnomeCustomShortcuts shortcuts;
    shortcuts.keyFile_ = std::move(path);
    return shortcuts;
}

// For `sh -c "dantrel --hotkey tap"` the third word holds spaces, so it is split again into three
// words, where the program is found at 0 and the option at 1. A word holds a space only after its
// quoting was removed, so the text shrinks at each level and the recursion ends.
bool GnomeCustomShortcuts::runsHotkeyCommand(const QString& command) {
    const QStringList arguments = shellWords(command);
    for (qsizetype index = 0; index < arguments.size(); ++index) {
        const QString& argument = arguments.at(index);
        // A shell's `-c` line holds the command in one argument.
        if (argument.contains(u' ') && runsHotkeyCommand(argument)) {
            return true;
        }
        if (!namesProgram(argument)) {
            continue;
        }
        // The option counts only after the program's name, alone or as "--hotkey=tap"; "--hotkeys"
        // does not match.
        for (qsizetype option = index + 1; option < arguments.size(); ++option) {
            const QString& word = arguments.at(option);
            if (word == hotkeyOption || word.startsWith(hotkeyOption + u'=')) {
                return true;
            }
        }
    }
    return false;
}

std::optional<GlobalHotkeyChord>
GnomeCustomShortcuts::chordOfAccelerator(const QString& accelerator) {
    QString rest = accelerator.trimmed();
    qint64 modifiers = 0;
    // Takes one modifier per round: "<Primary><Alt>space" has its first '>' at 8, giving "Primary"
    // and leaving "<Alt>space", then "Alt", leaving "space" as the key.
    while (rest.startsWith(u'<')) {
        const qsizetype end = rest.indexOf(u'>');
        if (end < 0) {
            return std::nullopt;
        }
        const std::optional<qint64> flag = modifierFlagNamed(rest.mid(1, end - 1));
        // One unknown modifier drops the whole accelerator, since leaving it out would report a
        // chord the user did not set.
        if (!flag) {
            return std::nullopt;
        }
        modifiers |= *flag;
        rest = rest.mid(end + 1);
    }
    if (rest.isEmpty() || rest == u"disabled") {
        return std::nullopt;
    }
    const QByteArray name = rest.toUtf8();
    // The exact name goes first because case tells keysyms apart, as in "a" and "A"; ignoring case
    // is only the fallback for spellings such as "SPACE".
    xkb_keysym_t keysym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_NO_FLAGS);
    if (keysym == XKB_KEY_NoSymbol) {
        keysym = xkb_keysym_from_name(name.constData(), XKB_KEYSYM_CASE_INSENSITIVE);
    }
    if (keysym == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    const std::optional<qint64> keyCode = KeyCodes::keyCode(keysym);
    if (!keyCode) {
        return std::nullopt;
    }
    return GlobalHotkeyChord{.keyCode = static_cast<quint16>(*keyCode),
                             .modifiers = static_cast<quint64>(modifiers),
                             .anyModifiers = false};
}

std::optional<GlobalHotkeyChord> GnomeCustomShortcuts::hotkeyCommandChord() const {
    const Schema mediaKeys = installedSchema(mediaKeysSchemaId);
    const Schema customShortcut = installedSchema(customShortcutSchemaId);
    if (!mediaKeys || !customShortcut) {
        return std::nullopt;
    }
    // Left null, GSettings uses its default backend; a key file replaces it for the list and the
    // shortcuts alike.
    Backend backend;
    if (keyFile_) {
        backend.reset(
            g_keyfile_settings_backend_new(QFile::encodeName(*keyFile_).constData(), "/", nullptr));
    }
    // The null path stands for the schema's own fixed path; the shortcut schema has none, so each
    // listed path is passed in below.
    const Settings list(g_settings_new_full(mediaKeys.get(), backend.get(), nullptr));
    for (const QString& path : pathsOf(list.get(), mediaKeys.get())) {
        if (!isSettingsPath(path)) {
            continue;
        }
        const Settings shortcut(
            g_settings_new_full(customShortcut.get(), backend.get(), path.toUtf8().constData()));
        if (!runsHotkeyCommand(textOf(shortcut.get(), customShortcut.get(), "command"))) {
            continue;
        }
        // A matching shortcut whose binding is empty, disabled or not storable does not end the
        // search; a later one may still give a chord.
        if (const std::optional<GlobalHotkeyChord> chord =
                chordOfAccelerator(textOf(shortcut.get(), customShortcut.get(), "binding"))) {
            return chord;
        }
    }
    return std::nullopt;
}

} // namespace velmora
