#pragma once

#include "VelmoraCore/Contracts/Insertion/Pasteboard.h"

#include <QLoggingCategory>

#include <chrono>
#include <memory>

namespace velmora {

enum class WaylandSelection;

class WaylandConnection;
class WaylandDataControlDevice;
struct WaylandSelectionContent;

// The Wayland clipboard as a clipboard manager holds it, without a window
// or the keyboard focus: through ext_data_control_manager_v1 where the
// compositor offers it (KWin from Plasma 6.5, wlroots 0.19), else
// zwlr_data_control_manager_v1 (sway and the other wlroots compositors,
// KWin). Written text is served to every reader until another owner takes
// the clipboard; ownsSelection() says whether that happened, so the caller
// can tell its text from someone else's and learns of a write that could
// not be made (no connection, no data control).
//
// Reading asks the compositor first, so what it returns is current; then
// the program's own content comes straight back, another owner's through a
// pipe within readTimeLimit (the compositor's events dispatched meanwhile).
// A compositor that never announces an empty clipboard (KWin 5.27) is taken
// to have an empty one once unannouncedClipboardWait has passed since the
// device was made. Main thread only.
class WaylandDataControlPasteboard final : public Pasteboard {
public:
    static constexpr std::chrono::milliseconds unannouncedClipboardWait{200};
    static constexpr std::chrono::seconds readTimeLimit{1};

    // log receives the clipboard's failures.
    WaylandDataControlPasteboard(std::shared_ptr<WaylandConnection> connection,
                                 const QLoggingCategory& log);
    ~WaylandDataControlPasteboard() override;

    // A connection with a seat and one of the data-control protocols.
    bool isOffered() const;
    // Whether the program's last write is still the clipboard's content:
    // false once another owner took over, after clearContents(), and when
    // the write could not be made.
    bool ownsSelection() const;

    std::optional<QString> string() const override;
    QList<PasteboardItemData> items() const override;
    void clearContents() override;
    void setString(const QString& text) override;
    void writeItems(const QList<PasteboardItemData>& items) override;

    // Whether the compositor keeps a primary selection it lets the program
    // write.
    bool offersPrimarySelection() const;
    // Makes text the primary selection too (what Shift+Insert pastes in
    // xterm-like programs); false when it could not be written.
    bool setPrimarySelection(const QString& text) override;
    std::optional<QString> primarySelection() const override;
    // Whether the program's last primary selection is still the seat's.
    bool holdsPrimarySelection() const override;

private:
    std::optional<QString> textOf(WaylandSelection selection) const;
    WaylandDataControlDevice* currentDevice() const;
    WaylandDataControlDevice* settledDevice() const;
    void write(WaylandSelectionContent content);

    const std::shared_ptr<WaylandConnection> connection_;
    const QLoggingCategory& log_;
    mutable std::unique_ptr<WaylandDataControlDevice> device_;
    mutable quint64 deviceGeneration_ = 0;
    mutable std::chrono::steady_clock::time_point deviceMadeAt_;
};

} // namespace velmora
