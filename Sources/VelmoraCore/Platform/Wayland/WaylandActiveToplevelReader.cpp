/*
 * Follows the compositor's toplevel windows and answers which one is active. The listeners of
 * ToplevelList collect each window's events in a pending state, and the done event copies that to
 * the current state, which the reads use. The reader reaches the list through currentList(), which
 * builds a new one whenever the connection's generation has changed. Activation changes go into a
 * counter that the reader shares with its lists, so the count carries on when a list is replaced.
 */
#include "WaylandActiveToplevelReader.h"

#include "WaylandConnection.h"
#include "WaylandObject.h"

#include <wayland-client.h>
#include <wlr-foreign-toplevel-management-unstable-v1-client-protocol.h>

#include <list>

namespace velmora {
namespace {

// What a toplevel has said about itself, as of its last done event.
struct ToplevelState {
    QString appId;
    QString title;
    bool activated = false;
};

bool holdsActivated(const wl_array* states) {
    const auto* const begin = static_cast<const uint32_t*>(states->data);
    // The size of a wl_array is in bytes: 8 bytes hold two states.
    const auto* const end = begin + states->size / sizeof(uint32_t);
    for (const auto* state = begin; state != end; ++state) {
        if (*state == ZWLR_FOREIGN_TOPLEVEL_HANDLE_V1_STATE_ACTIVATED) {
            return true;
        }
    }
    return false;
}

} // namespace

// The compositor's toplevels on one connection, followed from its events.
class WaylandActiveToplevelReader::ToplevelList {
public:
    // Counts each activation change of a known toplevel into changes.
    ToplevelList(WaylandConnection& connection, std::shared_ptr<quint64> changes)
        : display_(connection.displayOwner()), activationChanges_(std::move(changes)) {
        // Without the global, bind() gives no proxy; manager_ then stays empty and isFollowing()
        // is false. The 3 is the highest version these listeners cover.
        manager_ = {static_cast<zwlr_foreign_toplevel_manager_v1*>(
                        connection.bind(zwlr_foreign_toplevel_manager_v1_interface, 3).proxy),
                    display_};
        if (manager_) {
            zwlr_foreign_toplevel_manager_v1_add_listener(manager_.get(), &managerListener, this);
        }
    }
    ~ToplevelList() {
        // The handles go before the manager they came from. After a finished event the compositor
        // has already destroyed its manager object, so no stop request may follow.
        toplevels_.clear();
        if (manager_ && !finished_) {
            zwlr_foreign_toplevel_manager_v1_stop(manager_.get());
        }
    }
    ToplevelList(const ToplevelList&) = delete;
    ToplevelList& operator=(const ToplevelList&) = delete;

    bool isFollowing() const { return manager_ && !finished_; }

    std::optional<ToplevelState> activated() const {
        for (const std::unique_ptr<Toplevel>& toplevel : toplevels_) {
            // Reads the committed state, so a window halfway through a batch of events shows its
            // previous values.
            if (toplevel->current.activated) {
                return toplevel->current;
            }
        }
        return std::nullopt;
    }

private:
    struct Toplevel {
        // The handle listeners receive just the Toplevel as their data, and reach the counter and
        // the list through this pointer.
        ToplevelList* list = nullptr;
        WaylandObject<zwlr_foreign_toplevel_handle_v1, zwlr_foreign_toplevel_handle_v1_destroy>
            handle;
        ToplevelState pending;
        ToplevelState current;
        // Whether it has described itself once (its first done event):
        // changes count from then on.
        bool known = false;
    };

    static Toplevel& toplevelOf(void* data) { return *static_cast<Toplevel*>(data); }

    static void addToplevel(void* data, zwlr_foreign_toplevel_manager_v1* /*manager*/,
                            zwlr_foreign_toplevel_handle_v1* handle) {
        auto* const list = static_cast<ToplevelList*>(data);
        // Allocated on its own because libwayland keeps its address as listener data: it must not
        // move while the handle lives.
        auto toplevel = std::make_unique<Toplevel>();
        toplevel->list = list;
        toplevel->handle = {handle, list->display_};
        zwlr_foreign_toplevel_handle_v1_add_listener(handle, &handleListener, toplevel.get());
        list->toplevels_.push_back(std::move(toplevel));
    }

    static void finish(void* data, zwlr_foreign_toplevel_manager_v1* /*manager*/) {
        static_cast<ToplevelList*>(data)->finished_ = true;
    }

    static void setTitle(void* data, zwlr_foreign_toplevel_handle_v1* /*handle*/,
                         const char* title) {
        toplevelOf(data).pending.title = QString::fromUtf8(title);
    }

    static void setAppId(void* data, zwlr_foreign_toplevel_handle_v1* /*handle*/,
                         const char* appId) {
        toplevelOf(data).pending.appId = QString::fromUtf8(appId);
    }

    static void ignoreOutput(void* /*data*/, zwlr_foreign_toplevel_handle_v1* /*handle*/,
                             wl_output* /*output*/) {}

    // Counted as the state arrives: wlroots sends a toplevel's done only
    // once the compositor is idle, after its answers to the requests it
    // handled meanwhile.
    static void setState(void* data, zwlr_foreign_toplevel_handle_v1* /*handle*/,
                         wl_array* states) {
        Toplevel& toplevel = toplevelOf(data);
        const bool activated = holdsActivated(states);
        // Compared with pending, not current, because several state events can arrive before one
        // done. For a known window that was active, a state without the activated entry adds one,
        // and the same state sent again adds nothing.
        if (toplevel.known && activated != toplevel.pending.activated) {
            ++*toplevel.list->activationChanges_;
        }
        toplevel.pending.activated = activated;
    }

    static void commit(void* data, zwlr_foreign_toplevel_handle_v1* /*handle*/) {
        Toplevel& toplevel = toplevelOf(data);
        // Copied, not moved: the compositor resends just what changed, so after a new title the
        // app id must still be in pending.
        toplevel.current = toplevel.pending;
        toplevel.known = true;
    }

    static void forget(void* data, zwlr_foreign_toplevel_handle_v1* /*handle*/) {
        Toplevel* const closed = &toplevelOf(data);
        ToplevelList* const list = closed->list;
        // Closing the active window changes which window is active, so it counts. This has to come
        // before the removal below, which frees the Toplevel and its handle; after that, closed is
        // dangling.
        if (closed->known && closed->pending.activated) {
            ++*list->activationChanges_;
        }
        list->toplevels_.remove_if([closed](const std::unique_ptr<Toplevel>& toplevel) {
            return toplevel.get() == closed;
        });
    }

    static void ignoreParent(void* /*data*/, zwlr_foreign_toplevel_handle_v1* /*handle*/,
                             zwlr_foreign_toplevel_handle_v1* /*parent*/) {}

    static constexpr zwlr_foreign_toplevel_manager_v1_listener managerListener{&addToplevel,
                                                                               &finish};
    // The entries follow the event order of the protocol: title, app_id, output_enter,
    // output_leave, state, done, closed, parent.
    static constexpr zwlr_foreign_toplevel_handle_v1_listener handleListener{
        &setTitle, &setAppId, &ignoreOutput, &ignoreOutput,
        &setState, &commit,   &forget,       &ignoreParent};

    std::shared_ptr<WaylandDisplay> display_;
    const std::shared_ptr<quint64> activationChanges_;
    WaylandObject<zwlr_foreign_toplevel_manager_v1, zwlr_foreign_toplevel_manager_v1_destroy>
        manager_;
    bool finished_ = false;
    std::list<std::unique_ptr<Toplevel>> toplevels_;
};

WaylandActiveToplevelReader::WaylandActiveToplevelReader(
    std::shared_ptr<WaylandConnection> connection, const QLoggingCategory& log)
    : connection_(std::move(connection)), log_(log) {
    // Creating the list here starts the following at once. The flush sends the bind request
    // without waiting for the windows to be reported.
    if (currentList() != nullptr) {
        connection_->flush();
    }
}

WaylandActiveToplevelReader::~WaylandActiveToplevelReader() = default;

bool WaylandActiveToplevelReader::isOffered() const {
    return connection_->offers(QLatin1StringView(zwlr_foreign_toplevel_manager_v1_interface.name));
}

std::optional<QString> WaylandActiveToplevelReader::activeAppId() const {
    const std::optional<ActiveWindowInfo> window = activeWindow();
    return window ? window->desktopEntryId : std::nullopt;
}

std::optional<ActiveWindowInfo> WaylandActiveToplevelReader::activeWindow() const {
    ToplevelList* const list = currentList();
    if (list == nullptr) {
        return std::nullopt;
    }
    // The events the compositor sent before its answer are dispatched during this call, so the
    // list is up to date afterwards. It can block for up to readTimeLimit.
    if (!connection_->roundtrip(readTimeLimit)) {
        qCWarning(log_) << "The active Wayland window could not be read: the compositor did not "
                           "answer";
        return std::nullopt;
    }
    const std::optional<ToplevelState> activated = list->activated();
    // A window without an app id counts as unknown, while one without a title is still reported,
    // with the title left unset.
    if (!activated || activated->appId.isEmpty()) {
        return std::nullopt;
    }
    ActiveWindowInfo window;
    window.desktopEntryId = activated->appId;
    if (!activated->title.isEmpty()) {
        window.title = activated->title;
    }
    return window;
}

std::optional<quint64> WaylandActiveToplevelReader::activationChanges() const {
    if (currentList() == nullptr) {
        return std::nullopt;
    }
    // Reads what has been dispatched so far and does not block, but the call to currentList() may
    // itself create a list and so raise the count.
    return *activationChanges_;
}

WaylandActiveToplevelReader::ToplevelList* WaylandActiveToplevelReader::currentList() const {
    if (!isOffered()) {
        return nullptr;
    }
    // Objects bound on an earlier connection are of no use on a new one, so a new generation means
    // a new list. The extra step in the counter keeps counts from both sides of a reconnect apart:
    // 4 before it reads at least 5 after it.
    if (!list_ || listGeneration_ != connection_->generation()) {
        list_ = std::make_unique<ToplevelList>(*connection_, activationChanges_);
        listGeneration_ = connection_->generation();
        ++*activationChanges_;
    }
    // A list the compositor has finished is kept, not rebuilt, until the generation changes;
    // callers get null meanwhile.
    return list_->isFollowing() ? list_.get() : nullptr;
}

} // namespace velmora
