#pragma once

#include "WaylandSelectionContent.h"

#include <QString>
#include <QStringList>

#include <memory>
#include <optional>

namespace velmora {

class WaylandConnection;

// The two selections of a seat.
enum class WaylandSelection {
    // The clipboard (Ctrl+C, Ctrl+V).
    clipboard,
    // The primary selection (the last text selected, pasted with the middle
    // button or Shift+Insert).
    primary,
};

// The seat's selections as a clipboard manager sees them, through a
// data-control device (ext_data_control_v1, or wlroots' older
// zwlr_data_control_v1): it can read and own them without having a window
// or the keyboard focus. The program's own content is served to whoever
// asks until another owner takes the selection over. Protocol objects of
// one connection; main thread only.
class WaylandDataControlDevice {
public:
    WaylandDataControlDevice() = default;
    virtual ~WaylandDataControlDevice() = default;
    WaylandDataControlDevice(const WaylandDataControlDevice&) = delete;
    WaylandDataControlDevice& operator=(const WaylandDataControlDevice&) = delete;

    // A device on the connection's seat through ext_data_control_manager_v1,
    // else zwlr_data_control_manager_v1; null with neither or without a seat.
    static std::unique_ptr<WaylandDataControlDevice> create(WaylandConnection& connection);

    // The protocol's manager interface, for the log.
    virtual QString protocolName() const = 0;
    virtual bool offersPrimarySelection() const = 0;
    // The compositor ended the device (the seat went).
    virtual bool isFinished() const = 0;
    // Whether the compositor has said what the clipboard holds (an offer, or
    // none) since the device was made.
    virtual bool hasAnnouncedClipboard() const = 0;

    // Offers content as the selection from a new source of the program's,
    // which answers every reader until another owner takes over. The caller
    // flushes the connection.
    virtual void own(WaylandSelection selection,
                     std::shared_ptr<const WaylandSelectionContent> content) = 0;
    // Empties the selection.
    virtual void clear(WaylandSelection selection) = 0;
    // The program's content while its source is the selection; null once
    // another owner took over or nothing was offered.
    virtual std::shared_ptr<const WaylandSelectionContent>
    ownedContent(WaylandSelection selection) const = 0;
    // The forms the selection's current offer has, in order; none when the
    // selection is empty.
    virtual std::optional<QStringList> offeredTypes(WaylandSelection selection) const = 0;
    // Asks the selection's owner to write type into fd (the write end of a
    // pipe; the request keeps its own copy). False without an offer.
    virtual bool receive(WaylandSelection selection, const QString& type, int fd) = 0;
};

} // namespace velmora
