/*
 * Creates a virtual keyboard on the seat and queues key events on it. create() checks what the
 * compositor offers, puts the keymap in a shared memory file, binds the manager, makes the
 * keyboard and uploads the keymap, in that order. send() can then rely on a keymap having been
 * queued ahead of its events. The events must come from that same keymap, as their codes and masks
 * mean nothing without it.
 */
#include "WaylandVirtualKeyboard.h"

#include "VelmoraCore/Support/Process/FileDescriptor.h"
#include "WaylandConnection.h"
#include "WaylandObject.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <virtual-keyboard-unstable-v1-client-protocol.h>
#include <wayland-client.h>

#include <chrono>

namespace velmora {
namespace {

// A sealed memory file holding text and its terminating zero, as the
// keymap request wants it; not open when it cannot be made.
FileDescriptor sharedKeymapFile(const QByteArray& text) {
    FileDescriptor file(memfd_create("dantrel-keymap", MFD_CLOEXEC | MFD_ALLOW_SEALING));
    if (!file.isOpen()) {
        return {};
    }
    // One more than the text, for the zero that QByteArray keeps after its data; create()
    // announces this same size.
    const qsizetype size = text.size() + 1;
    qsizetype written = 0;
    while (written < size) {
        const ssize_t count =
            ::write(file.get(), text.constData() + written, static_cast<size_t>(size - written));
        if (count <= 0) {
            return {};
        }
        // A write may take only part of the data, so the loop goes on from where it stopped.
        written += count;
    }
    // Sealed only after the writing is done, since the seals forbid further writes and size
    // changes. The size told to the compositor therefore stays true while it has the file mapped.
    fcntl(file.get(), F_ADD_SEALS, F_SEAL_SHRINK | F_SEAL_GROW | F_SEAL_WRITE | F_SEAL_SEAL);
    return file;
}

// A millisecond timestamp on one clock for all of a keyboard's events.
uint32_t eventTime() {
    const auto now = std::chrono::steady_clock::now().time_since_epoch();
    // Cut to 32 bits, the value wraps to 0 about every 49.7 days, so only differences between
    // times are meaningful.
    return static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::milliseconds>(now).count());
}

} // namespace

// Members are destroyed in reverse order, so the keyboard ends before the manager that made it.
struct WaylandVirtualKeyboard::Objects {
    WaylandObject<zwp_virtual_keyboard_manager_v1, zwp_virtual_keyboard_manager_v1_destroy> manager;
    WaylandObject<zwp_virtual_keyboard_v1, zwp_virtual_keyboard_v1_destroy> keyboard;
};

std::unique_ptr<WaylandVirtualKeyboard>
WaylandVirtualKeyboard::create(WaylandConnection& connection, const QByteArray& keymapText) {
    if (!connection.hasSeat() ||
        !connection.offers(QLatin1StringView(zwp_virtual_keyboard_manager_v1_interface.name))) {
        return nullptr;
    }
    // Prepared before the bind, so a failure here leaves no protocol object behind.
    const FileDescriptor keymap = sharedKeymapFile(keymapText);
    if (!keymap.isOpen()) {
        return nullptr;
    }
    auto objects = std::make_unique<Objects>();
    objects->manager = {static_cast<zwp_virtual_keyboard_manager_v1*>(
                            connection.bind(zwp_virtual_keyboard_manager_v1_interface, 1).proxy),
                        connection.displayOwner()};
    if (!objects->manager) {
        return nullptr;
    }
    objects->keyboard = {zwp_virtual_keyboard_manager_v1_create_virtual_keyboard(
                             objects->manager.get(), connection.seat()),
                         connection.displayOwner()};
    // The request takes its own copy of the descriptor.
    zwp_virtual_keyboard_v1_keymap(objects->keyboard.get(), WL_KEYBOARD_KEYMAP_FORMAT_XKB_V1,
                                   keymap.get(), static_cast<uint32_t>(keymapText.size() + 1));
    // The constructor is private, which std::make_unique could not call.
    return std::unique_ptr<WaylandVirtualKeyboard>(new WaylandVirtualKeyboard(std::move(objects)));
}

WaylandVirtualKeyboard::WaylandVirtualKeyboard(std::unique_ptr<Objects> objects)
    : objects_(std::move(objects)) {}

// Defined here because unique_ptr needs the complete Objects type to delete it.
WaylandVirtualKeyboard::~WaylandVirtualKeyboard() = default;

void WaylandVirtualKeyboard::send(const QList<WaylandKeyEvent>& events) {
    zwp_virtual_keyboard_v1* const keyboard = objects_->keyboard.get();
    for (const WaylandKeyEvent& event : events) {
        zwp_virtual_keyboard_v1_key(keyboard, eventTime(), event.key,
                                    event.pressed ? WL_KEYBOARD_KEY_STATE_PRESSED
                                                  : WL_KEYBOARD_KEY_STATE_RELEASED);
        const WaylandModifierState& modifiers = event.modifiers;
        // Sent before the next key, so in controlV the press of v arrives with Control already
        // reported as held.
        zwp_virtual_keyboard_v1_modifiers(keyboard, modifiers.depressed, modifiers.latched,
                                          modifiers.locked, modifiers.group);
    }
}

} // namespace velmora
