/*
 * Runs a small libwayland server that offers a seat and, if asked, a data control manager whose
 * requests are accepted and lead to nothing. Binding a global creates a resource with a table of
 * handlers, and the manager's handlers create further resources the same way. The globals and the
 * socket are set up on the constructing thread before the serving thread starts; the destructor
 * stops that thread before it frees anything.
 */
#include "BareWaylandCompositor.h"

#include <wayland-server.h>
#include <wlr-data-control-unstable-v1-server-protocol.h>

#include <cstdlib>
#include <string>
#include <system_error>

namespace dantrel::test {
namespace {

namespace fs = std::filesystem;

void ignoreNewObject(wl_client* /*client*/, wl_resource* /*resource*/, uint32_t /*id*/) {}

void ignoreObject(wl_client* /*client*/, wl_resource* /*resource*/, wl_resource* /*object*/) {}

void ignoreText(wl_client* /*client*/, wl_resource* /*resource*/, const char* /*text*/) {}

// Serves every destroy or release request in the tables below.
void destroyResource(wl_client* /*client*/, wl_resource* resource) {
    wl_resource_destroy(resource);
}

// Makes the client's new object of interface at version, answering with
// requests; false, with the client told, when there is no memory for it.
bool addResource(wl_client* client, const wl_interface& interface, int version, uint32_t id,
                 const void* requests) {
    wl_resource* const resource = wl_resource_create(client, &interface, version, id);
    if (resource == nullptr) {
        wl_client_post_no_memory(client);
        return false;
    }
    // libwayland keeps the pointer to the table, so the tables are constants that live as long as
    // the program.
    wl_resource_set_implementation(resource, requests, nullptr, nullptr);
    return true;
}

// The seat has no pointer, keyboard or touch to give.
constexpr struct wl_seat_interface seatRequests {
    // Entries follow the order of the protocol's requests: get_pointer, get_keyboard, get_touch,
    // release.
    ignoreNewObject, ignoreNewObject, ignoreNewObject, destroyResource
};

void bindSeat(wl_client* client, void* /*data*/, uint32_t version, uint32_t id) {
    addResource(client, wl_seat_interface, static_cast<int>(version), id, &seatRequests);
}

constexpr struct zwlr_data_control_source_v1_interface silentSourceRequests {
    ignoreText, destroyResource
};

constexpr struct zwlr_data_control_device_v1_interface silentDeviceRequests {
    // In protocol order: set_selection, destroy, set_primary_selection.
    ignoreObject, destroyResource, ignoreObject
};

void createSilentSource(wl_client* client, wl_resource* /*manager*/, uint32_t id) {
    addResource(client, zwlr_data_control_source_v1_interface, 1, id, &silentSourceRequests);
}

void getSilentDevice(wl_client* client, wl_resource* manager, uint32_t id, wl_resource* /*seat*/) {
    // The device takes the version the client bound the manager at, since set_primary_selection
    // exists only from version 2 on.
    addResource(client, zwlr_data_control_device_v1_interface, wl_resource_get_version(manager), id,
                &silentDeviceRequests);
}

constexpr struct zwlr_data_control_manager_v1_interface silentManagerRequests {
    createSilentSource, getSilentDevice, destroyResource
};

void bindSilentDataControl(wl_client* client, void* /*data*/, uint32_t version, uint32_t id) {
    addResource(client, zwlr_data_control_manager_v1_interface, static_cast<int>(version), id,
                &silentManagerRequests);
}

fs::path makeFolder() {
    std::string pattern = "/tmp/dantrel-bare-wayland-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr) {
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    }
    return pattern;
}

} // namespace

BareWaylandCompositor::BareWaylandCompositor(Globals globals) : folder_(makeFolder()) {
    socket_ = folder_ / "wayland-bare";
    start(globals);
}

// Leaves folder_ empty, so the destructor removes no folder: the socket's place belongs to the
// caller.
BareWaylandCompositor::BareWaylandCompositor(Globals globals, fs::path socket)
    : socket_(std::move(socket)) {
    start(globals);
}

void BareWaylandCompositor::start(Globals globals) {
    display_ = wl_display_create();
    wl_global_create(display_, &wl_seat_interface, 1, nullptr, &bindSeat);
    if (globals == Globals::seatAndSilentDataControl) {
        wl_global_create(display_, &zwlr_data_control_manager_v1_interface, 2, nullptr,
                         &bindSilentDataControl);
    }
    // An absolute name is taken as the socket's path.
    if (wl_display_add_socket(display_, socket_.c_str()) != 0) {
        wl_display_destroy(display_);
        // A null display_ makes isRunning() false and tells the destructor that there is no thread
        // to join.
        display_ = nullptr;
        return;
    }
    // From here on the display belongs to the serving thread, until the destructor has joined it.
    serving_ = std::thread([display = display_] { wl_display_run(display); });
}

BareWaylandCompositor::~BareWaylandCompositor() {
    if (display_ != nullptr) {
        wl_display_terminate(display_);
        // The thread must have left wl_display_run before the clients and the display it works on
        // are destroyed.
        serving_.join();
        wl_display_destroy_clients(display_);
        wl_display_destroy(display_);
    }
    if (!folder_.empty()) {
        std::error_code ignored;
        fs::remove_all(folder_, ignored);
    }
}

} // namespace dantrel::test
