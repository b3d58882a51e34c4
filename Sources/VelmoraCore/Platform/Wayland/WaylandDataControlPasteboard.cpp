/*
 * Gives the program a clipboard and primary selection by way of a data-control device on its
 * Wayland connection. Writes take the present device from currentDevice(), make the program's
 * content the selection and flush the connection. Reads go through settledDevice(), which first
 * lets the compositor's pending events in, and then either take the program's own content from
 * memory or ask the selection's owner for it. Reads can therefore block for a limited time and
 * dispatch events while they do, and the device may be replaced during that, so a device pointer
 * must not be kept from one call to the next.
 */
#include "WaylandDataControlPasteboard.h"

#include "WaylandConnection.h"
#include "WaylandDataControlDevice.h"
#include "WaylandIncomingTransfer.h"
#include "WaylandSelectionContent.h"
#include "WaylandTextForms.h"

namespace velmora {

using Clock = std::chrono::steady_clock;

WaylandDataControlPasteboard::WaylandDataControlPasteboard(
    std::shared_ptr<WaylandConnection> connection, const QLoggingCategory& log)
    : connection_(std::move(connection)), log_(log) {
    // Made now, so the compositor's word on the clipboard is in by the
    // first read.
    if (currentDevice() != nullptr) {
        connection_->flush();
    }
}

WaylandDataControlPasteboard::~WaylandDataControlPasteboard() = default;

bool WaylandDataControlPasteboard::isOffered() const {
    return currentDevice() != nullptr;
}

// The settled device matters here: an event saying that another owner took over may still be
// unread, and without the round trip the answer would be out of date.
bool WaylandDataControlPasteboard::ownsSelection() const {
    WaylandDataControlDevice* const device = settledDevice();
    return device != nullptr && device->ownedContent(WaylandSelection::clipboard) != nullptr;
}

std::optional<QString> WaylandDataControlPasteboard::string() const {
    return textOf(WaylandSelection::clipboard);
}

std::optional<QString> WaylandDataControlPasteboard::primarySelection() const {
    return offersPrimarySelection() ? textOf(WaylandSelection::primary) : std::nullopt;
}

bool WaylandDataControlPasteboard::holdsPrimarySelection() const {
    WaylandDataControlDevice* const device = settledDevice();
    return device != nullptr && device->ownedContent(WaylandSelection::primary) != nullptr;
}

// An empty selection and one without a usable text type both give no value silently; only a
// transfer that fails is logged.
std::optional<QString> WaylandDataControlPasteboard::textOf(WaylandSelection selection) const {
    WaylandDataControlDevice* const device = settledDevice();
    if (device == nullptr) {
        return std::nullopt;
    }
    // The program's own text comes from memory. Through a pipe, this thread would have to write
    // the data while it waits to read it.
    if (const auto owned = device->ownedContent(selection)) {
        return owned->text();
    }
    const std::optional<QStringList> offered = device->offeredTypes(selection);
    const std::optional<QString> type =
        offered ? WaylandTextForms::preferredType(*offered) : std::nullopt;
    if (!type) {
        return std::nullopt;
    }
    const std::optional<QByteArray> data = WaylandIncomingTransfer::receive(
        *connection_, *device, selection, *type, Clock::now() + readTimeLimit);
    if (!data) {
        qCWarning(log_).noquote()
            << QStringLiteral("The selection's owner did not hand over its text (%1)").arg(*type);
        return std::nullopt;
    }
    return WaylandTextForms::decode(*type, *data);
}

// Gives at most one item, which carries all the forms that could be read. If three forms are
// offered and the second fails, the item has the other two and the failure is logged.
QList<PasteboardItemData> WaylandDataControlPasteboard::items() const {
    WaylandDataControlDevice* const device = settledDevice();
    if (device == nullptr) {
        return {};
    }
    if (const auto owned = device->ownedContent(WaylandSelection::clipboard)) {
        return owned->isEmpty() ? QList<PasteboardItemData>{}
                                : QList<PasteboardItemData>{owned->forms};
    }
    const std::optional<QStringList> offered = device->offeredTypes(WaylandSelection::clipboard);
    if (!offered) {
        return {};
    }
    // Set once before the loop, so all forms share one readTimeLimit instead of getting one each.
    const Clock::time_point deadline = Clock::now() + readTimeLimit;
    PasteboardItemData item;
    for (const QString& type : *offered) {
        // The device may go while the events are dispatched.
        if (currentDevice() != device) {
            break;
        }
        if (std::optional<QByteArray> data = WaylandIncomingTransfer::receive(
                *connection_, *device, WaylandSelection::clipboard, type, deadline)) {
            item.append({type, std::move(*data)});
        } else {
            qCWarning(log_).noquote()
                << QStringLiteral("The clipboard's owner did not hand over its %1 form").arg(type);
        }
    }
    return item.isEmpty() ? QList<PasteboardItemData>{} : QList<PasteboardItemData>{item};
}

void WaylandDataControlPasteboard::clearContents() {
    WaylandDataControlDevice* const device = currentDevice();
    if (device == nullptr) {
        qCWarning(log_) << "The clipboard could not be emptied: no Wayland data-control device";
        return;
    }
    device->clear(WaylandSelection::clipboard);
    connection_->flush();
}

// Empty text is still written as content of the program's own; unlike writeItems(), this does not
// turn into clearing.
void WaylandDataControlPasteboard::setString(const QString& text) {
    write(WaylandSelectionContent::plainText(text));
}

void WaylandDataControlPasteboard::writeItems(const QList<PasteboardItemData>& items) {
    WaylandSelectionContent content = WaylandSelectionContent::mergedItems(items);
    // With no forms left after merging, the clipboard is cleared instead of being owned by a
    // source that offers nothing.
    if (content.isEmpty()) {
        clearContents();
        return;
    }
    write(std::move(content));
}

bool WaylandDataControlPasteboard::offersPrimarySelection() const {
    WaylandDataControlDevice* const device = currentDevice();
    return device != nullptr && device->offersPrimarySelection();
}

// own() reports nothing itself, so success is judged by the support check before it and the flush
// after it.
bool WaylandDataControlPasteboard::setPrimarySelection(const QString& text) {
    WaylandDataControlDevice* const device = currentDevice();
    if (device == nullptr || !device->offersPrimarySelection()) {
        return false;
    }
    device->own(WaylandSelection::primary, std::make_shared<const WaylandSelectionContent>(
                                               WaylandSelectionContent::plainText(text)));
    return connection_->flush();
}

// Remakes the device when there is none, when it has finished or when it belongs to an earlier
// connection: one made at generation 1 is replaced once a reconnect has raised the count to 2.
// Remaking destroys the old device along with its sources, so content owned through it is no
// longer reported as owned. If creation fails, device_ stays null and the next call tries again.
WaylandDataControlDevice* WaylandDataControlPasteboard::currentDevice() const {
    if (!connection_->isConnected()) {
        return nullptr;
    }
    if (!device_ || deviceGeneration_ != connection_->generation() || device_->isFinished()) {
        // The new device exists before the assignment destroys the old one, so their addresses
        // differ and comparing pointers reliably shows a replacement.
        device_ = WaylandDataControlDevice::create(*connection_);
        deviceGeneration_ = connection_->generation();
        deviceMadeAt_ = Clock::now();
    }
    return device_.get();
}

// The device once the compositor has handled every request so far and said
// what the clipboard holds (or the wait for that is over).
WaylandDataControlDevice* WaylandDataControlPasteboard::settledDevice() const {
    WaylandDataControlDevice* const device = currentDevice();
    if (device == nullptr || !connection_->roundtrip(readTimeLimit)) {
        return nullptr;
    }
    if (!device->hasAnnouncedClipboard()) {
        // The wait counts from the making of the device, so an older device costs no further
        // delay. Rounding up keeps a remaining 0.4 ms as a wait of 1 ms, where truncation would
        // give 0 and skip it.
        const auto left = std::chrono::ceil<std::chrono::milliseconds>(
            deviceMadeAt_ + unannouncedClipboardWait - Clock::now());
        if (left.count() > 0) {
            // The outcome is not examined, because a clipboard that stays unannounced is simply
            // read as it stands.
            connection_->dispatchUntil([device] { return device->hasAnnouncedClipboard(); }, left);
        }
    }
    // The events just dispatched may have finished the device or dropped the connection. This read
    // then gets null, and the next call starts with the new device, if there is one.
    return currentDevice() == device ? device : nullptr;
}

void WaylandDataControlPasteboard::write(WaylandSelectionContent content) {
    WaylandDataControlDevice* const device = currentDevice();
    if (device == nullptr) {
        qCWarning(log_) << "The clipboard could not be written: no Wayland data-control device";
        return;
    }
    device->own(WaylandSelection::clipboard,
                std::make_shared<const WaylandSelectionContent>(std::move(content)));
    if (!connection_->flush()) {
        qCWarning(log_) << "The clipboard could not be written: the compositor did not take it";
    }
}

} // namespace velmora
