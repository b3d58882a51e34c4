/*
 * Reads and owns a seat's clipboard and primary selection through whichever data-control protocol
 * the compositor offers. WaylandDataControlDevice::create picks one of the two protocol
 * descriptions and builds the same template on it, so the logic is written once. For reading, an
 * offer is introduced by one event, collects its types from further ones and then becomes a
 * selection's current offer, which receive() draws on. For writing, own() keeps a source alive,
 * and the compositor's later requests on it are answered from its content by transfers the device
 * holds. All listeners run while the connection dispatches events, so what the getters report
 * changes only as events are read.
 */
#include "WaylandDataControlDevice.h"

#include "WaylandConnection.h"
#include "WaylandObject.h"
#include "WaylandOutgoingTransfer.h"

#include <ext-data-control-v1-client-protocol.h>
#include <wayland-client.h>
#include <wlr-data-control-unstable-v1-client-protocol.h>

#include <array>
#include <list>
#include <map>

namespace velmora {
namespace {

// The two data-control protocols are the same messages under two sets of
// names; each of these names one set for DataControlDevice.
struct ExtDataControl {
    using Manager = ext_data_control_manager_v1;
    using Device = ext_data_control_device_v1;
    using Source = ext_data_control_source_v1;
    using Offer = ext_data_control_offer_v1;
    using DeviceListener = ext_data_control_device_v1_listener;
    using SourceListener = ext_data_control_source_v1_listener;
    using OfferListener = ext_data_control_offer_v1_listener;

    // The interface's name is also what create() looks for among the compositor's globals and what
    // protocolName() returns.
    static constexpr const wl_interface& managerInterface = ext_data_control_manager_v1_interface;
    static constexpr quint32 highestVersion = 1;
    static bool hasPrimarySelection(quint32 /*version*/) { return true; }

    // The protocol header's functions are held as constants, so the destroy functions can also be
    // template arguments of WaylandObject.
    static constexpr auto destroyManager = ext_data_control_manager_v1_destroy;
    static constexpr auto createSource = ext_data_control_manager_v1_create_data_source;
    static constexpr auto getDevice = ext_data_control_manager_v1_get_data_device;
    static constexpr auto destroyDevice = ext_data_control_device_v1_destroy;
    static constexpr auto addDeviceListener = ext_data_control_device_v1_add_listener;
    static constexpr auto setSelection = ext_data_control_device_v1_set_selection;
    static constexpr auto setPrimarySelection = ext_data_control_device_v1_set_primary_selection;
    static constexpr auto destroySource = ext_data_control_source_v1_destroy;
    static constexpr auto addSourceListener = ext_data_control_source_v1_add_listener;
    static constexpr auto offer = ext_data_control_source_v1_offer;
    static constexpr auto destroyOffer = ext_data_control_offer_v1_destroy;
    static constexpr auto addOfferListener = ext_data_control_offer_v1_add_listener;
    static constexpr auto receive = ext_data_control_offer_v1_receive;
};

struct WlrDataControl {
    using Manager = zwlr_data_control_manager_v1;
    using Device = zwlr_data_control_device_v1;
    using Source = zwlr_data_control_source_v1;
    using Offer = zwlr_data_control_offer_v1;
    using DeviceListener = zwlr_data_control_device_v1_listener;
    using SourceListener = zwlr_data_control_source_v1_listener;
    using OfferListener = zwlr_data_control_offer_v1_listener;

    static constexpr const wl_interface& managerInterface = zwlr_data_control_manager_v1_interface;
    static constexpr quint32 highestVersion = 2;
    // Primary selection came with version 2 of this protocol. On a compositor that offers version
    // 1, bind() yields 1, this returns false, and own() and clear() for the primary selection
    // return without sending a request the bound version does not know.
    static bool hasPrimarySelection(quint32 version) {
        return version >= ZWLR_DATA_CONTROL_DEVICE_V1_SET_PRIMARY_SELECTION_SINCE_VERSION;
    }

    static constexpr auto destroyManager = zwlr_data_control_manager_v1_destroy;
    static constexpr auto createSource = zwlr_data_control_manager_v1_create_data_source;
    static constexpr auto getDevice = zwlr_data_control_manager_v1_get_data_device;
    static constexpr auto destroyDevice = zwlr_data_control_device_v1_destroy;
    static constexpr auto addDeviceListener = zwlr_data_control_device_v1_add_listener;
    static constexpr auto setSelection = zwlr_data_control_device_v1_set_selection;
    static constexpr auto setPrimarySelection = zwlr_data_control_device_v1_set_primary_selection;
    static constexpr auto destroySource = zwlr_data_control_source_v1_destroy;
    static constexpr auto addSourceListener = zwlr_data_control_source_v1_add_listener;
    static constexpr auto offer = zwlr_data_control_source_v1_offer;
    static constexpr auto destroyOffer = zwlr_data_control_offer_v1_destroy;
    static constexpr auto addOfferListener = zwlr_data_control_offer_v1_add_listener;
    static constexpr auto receive = zwlr_data_control_offer_v1_receive;
};

// Index into offers_ and sources_, which have two places each: 0 for the clipboard, 1 for the
// primary selection.
std::size_t slotOf(WaylandSelection selection) {
    return selection == WaylandSelection::clipboard ? 0 : 1;
}

// One data-control device, written against the names that Protocol supplies. The listeners are
// given the addresses of this object and of its Offer and Source objects, so none of them may move
// while its proxy lives; the offers and sources are therefore held by unique_ptr, and only the
// pointers move between containers.
template <typename Protocol>
class DataControlDevice final : public WaylandDataControlDevice {
public:
    // Needs a connection with a seat, which create() checks first. The listener is added right
    // after the device is requested, before any events can be dispatched, so the first
    // announcements are not missed.
    explicit DataControlDevice(WaylandConnection& connection)
        : display_(connection.displayOwner()) {
        const WaylandConnection::Binding binding =
            connection.bind(Protocol::managerInterface, Protocol::highestVersion);
        manager_ = {static_cast<typename Protocol::Manager*>(binding.proxy), display_};
        // A constructor cannot return null, so a failed bind is recorded as finished; create()
        // turns that into null.
        if (!manager_) {
            finished_ = true;
            return;
        }
        primarySelection_ = Protocol::hasPrimarySelection(binding.version);
        device_ = {Protocol::getDevice(manager_.get(), connection.seat()), display_};
        Protocol::addDeviceListener(device_.get(), &deviceListener, this);
    }

    QString protocolName() const override {
        return QLatin1StringView(Protocol::managerInterface.name);
    }
    bool offersPrimarySelection() const override { return primarySelection_; }
    bool isFinished() const override { return finished_; }
    bool hasAnnouncedClipboard() const override { return clipboardAnnounced_; }

    // content must not be null, as its types are read here. The order matters: the protocol wants
    // every type offered before the source is set as a selection, and treats a later offer as an
    // error. A finished device or an unsupported primary selection makes the call do nothing.
    void own(WaylandSelection selection,
             std::shared_ptr<const WaylandSelectionContent> content) override {
        if (finished_ || !acceptsSelection(selection)) {
            return;
        }
        auto source = std::make_unique<Source>();
        source->proxy = {Protocol::createSource(manager_.get()), display_};
        source->content = std::move(content);
        source->device = this;
        source->selection = selection;
        // The listener's data is the Source object itself, whose address stays the same when the
        // unique_ptr is moved into sources_ below.
        Protocol::addSourceListener(source->proxy.get(), &sourceListener, source.get());
        for (const QString& type : source->content->types()) {
            Protocol::offer(source->proxy.get(), type.toUtf8().constData());
        }
        setSelection(selection, source->proxy.get());
        // The earlier source goes only after the compositor has the new one.
        sources_[slotOf(selection)] = std::move(source);
    }

    // A null source tells the compositor to unset the selection. The program's own source is
    // destroyed after that, and from then on ownedContent() returns null for the selection.
    void clear(WaylandSelection selection) override {
        if (finished_ || !acceptsSelection(selection)) {
            return;
        }
        setSelection(selection, nullptr);
        sources_[slotOf(selection)].reset();
    }

    std::shared_ptr<const WaylandSelectionContent>
    ownedContent(WaylandSelection selection) const override {
        const std::unique_ptr<Source>& source = sources_[slotOf(selection)];
        return source ? source->content : nullptr;
    }

    // No value means that there is no offer, while an empty list means an offer that named no
    // types. The list is a copy, so it stays valid when a later event replaces the offer.
    std::optional<QStringList> offeredTypes(WaylandSelection selection) const override {
        const std::unique_ptr<Offer>& offer = offers_[slotOf(selection)];
        if (!offer) {
            return std::nullopt;
        }
        return offer->types;
    }

    bool receive(WaylandSelection selection, const QString& type, int fd) override {
        const std::unique_ptr<Offer>& offer = offers_[slotOf(selection)];
        if (!offer) {
            return false;
        }
        // This only queues the request. The data can arrive in the pipe only after the connection
        // has been flushed and the owner has written it.
        Protocol::receive(offer->proxy.get(), type.toUtf8().constData(), fd);
        return true;
    }

private:
    // An offer made by the compositor, with its types in the order in which they arrived.
    struct Offer {
        WaylandObject<typename Protocol::Offer, Protocol::destroyOffer> proxy;
        QStringList types;
    };

    // The program's own content as the compositor knows it. The device pointer and the selection
    // let the static listeners, which receive only this object, find the device and the right
    // slot.
    struct Source {
        WaylandObject<typename Protocol::Source, Protocol::destroySource> proxy;
        std::shared_ptr<const WaylandSelectionContent> content;
        DataControlDevice* device = nullptr;
        WaylandSelection selection = WaylandSelection::clipboard;
    };

    bool acceptsSelection(WaylandSelection selection) const {
        return selection == WaylandSelection::clipboard || primarySelection_;
    }

    void setSelection(WaylandSelection selection, typename Protocol::Source* source) {
        if (selection == WaylandSelection::clipboard) {
            Protocol::setSelection(device_.get(), source);
        } else {
            Protocol::setPrimarySelection(device_.get(), source);
        }
    }

    // The offer the compositor introduced as proxy, now the selection's.
    void adopt(WaylandSelection selection, typename Protocol::Offer* proxy) {
        std::unique_ptr<Offer> adopted;
        if (const auto found = introduced_.find(proxy); found != introduced_.end()) {
            adopted = std::move(found->second);
            introduced_.erase(found);
        }
        offers_[slotOf(selection)] = std::move(adopted);
    }

    // Answers one reader. Finished transfers are swept here, when the next request comes, and not
    // at the moment they end. A new transfer is kept in transfers_ and not in the source, so it is
    // not destroyed with a source that is cancelled or replaced meanwhile. When the content has no
    // data for the type, no transfer is made and pipe goes out of scope with this call.
    void serve(const Source& source, const char* type, int fd) {
        transfers_.remove_if([](const auto& transfer) { return transfer->isFinished(); });
        FileDescriptor pipe(fd);
        const std::optional<QByteArray> data = source.content->dataFor(QString::fromUtf8(type));
        if (data) {
            transfers_.push_back(std::make_unique<WaylandOutgoingTransfer>(std::move(pipe), *data));
        }
    }

    // The slot is emptied only if it still holds this very source, so content set later is not
    // dropped by mistake. The reset destroys source, so nothing may read it afterwards.
    void cancel(const Source& source) {
        std::unique_ptr<Source>& slot = sources_[slotOf(source.selection)];
        if (slot.get() == &source) {
            slot.reset();
        }
    }

    // The offer's listener must be added here, since the type events follow this one. For example,
    // proxy P enters introduced_, two type events fill its list with two entries, and the
    // clipboard event naming P moves it to offers_[0].
    static void introduceOffer(void* data, typename Protocol::Device* /*device*/,
                               typename Protocol::Offer* proxy) {
        auto* const self = static_cast<DataControlDevice*>(data);
        auto offer = std::make_unique<Offer>();
        offer->proxy = {proxy, self->display_};
        Protocol::addOfferListener(proxy, &offerListener, offer.get());
        self->introduced_[proxy] = std::move(offer);
    }

    // The flag is set for a null proxy too: an empty clipboard is also an answer, and a caller
    // waiting for the first announcement must not go on waiting for it.
    static void announceClipboard(void* data, typename Protocol::Device* /*device*/,
                                  typename Protocol::Offer* proxy) {
        auto* const self = static_cast<DataControlDevice*>(data);
        self->adopt(WaylandSelection::clipboard, proxy);
        self->clipboardAnnounced_ = true;
    }

    // finished_ makes own() and clear() return before they would use the device_ that is reset
    // here. With the offers gone, offeredTypes() and receive() report that there is none. A
    // finished device does not come back to life; its user has to create another.
    static void finish(void* data, typename Protocol::Device* /*device*/) {
        auto* const self = static_cast<DataControlDevice*>(data);
        self->finished_ = true;
        self->offers_ = {};
        self->introduced_.clear();
        self->device_.reset();
    }

    static void announcePrimary(void* data, typename Protocol::Device* /*device*/,
                                typename Protocol::Offer* proxy) {
        static_cast<DataControlDevice*>(data)->adopt(WaylandSelection::primary, proxy);
    }

    static void addOfferedType(void* data, typename Protocol::Offer* /*offer*/, const char* type) {
        static_cast<Offer*>(data)->types.append(QString::fromUtf8(type));
    }

    static void send(void* data, typename Protocol::Source* /*source*/, const char* type,
                     int32_t fd) {
        const auto* const source = static_cast<const Source*>(data);
        source->device->serve(*source, type, fd);
    }

    static void cancelled(void* data, typename Protocol::Source* /*source*/) {
        const auto* const source = static_cast<const Source*>(data);
        source->device->cancel(*source);
    }

    // The handlers are matched to events by position, so their order must be that of the
    // protocol's listener structs. libwayland keeps the pointer it is given, which is why the
    // structs are static.
    static constexpr typename Protocol::DeviceListener deviceListener{
        &introduceOffer, &announceClipboard, &finish, &announcePrimary};
    static constexpr typename Protocol::SourceListener sourceListener{&send, &cancelled};
    static constexpr typename Protocol::OfferListener offerListener{&addOfferedType};

    // Destroyed in the opposite order: transfers and sources before the
    // device, the device before the manager.
    std::shared_ptr<WaylandDisplay> display_;
    WaylandObject<typename Protocol::Manager, Protocol::destroyManager> manager_;
    WaylandObject<typename Protocol::Device, Protocol::destroyDevice> device_;
    bool primarySelection_ = false;
    bool finished_ = false;
    bool clipboardAnnounced_ = false;
    // Offers introduced but not yet named as a selection, found again by their proxy.
    std::map<typename Protocol::Offer*, std::unique_ptr<Offer>> introduced_;
    std::array<std::unique_ptr<Offer>, 2> offers_;
    std::array<std::unique_ptr<Source>, 2> sources_;
    std::list<std::unique_ptr<WaylandOutgoingTransfer>> transfers_;
};

} // namespace

// The seat is checked first because the device's constructor passes it straight to the protocol
// request. The newer protocol wins when both are offered.
std::unique_ptr<WaylandDataControlDevice>
WaylandDataControlDevice::create(WaylandConnection& connection) {
    if (!connection.hasSeat()) {
        return nullptr;
    }
    std::unique_ptr<WaylandDataControlDevice> device;
    if (connection.offers(QLatin1StringView(ExtDataControl::managerInterface.name))) {
        device = std::make_unique<DataControlDevice<ExtDataControl>>(connection);
    } else if (connection.offers(QLatin1StringView(WlrDataControl::managerInterface.name))) {
        device = std::make_unique<DataControlDevice<WlrDataControl>>(connection);
    }
    return device && !device->isFinished() ? std::move(device) : nullptr;
}

} // namespace velmora
