/*
 * Turns a symbol name into a tinted icon or pixmap by looking it up in one fixed table. A row
 * gives either the name of a theme icon or a drawing function, and render handles both,
 * recolouring the first and handing the second a prepared painter. icon() wraps the row in an
 * engine that renders whenever Qt asks, while pixmap() renders once, right away. The table is
 * built at its first use and does not change afterwards, so pointers into it stay valid.
 */
#include "SymbolIcon.h"

#include "SymbolDrawing.h"

#include <QIconEngine>
#include <QLoggingCategory>
#include <QPainter>

#include <map>
#include <variant>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(lcSymbolIcon, "com.dantrel.SymbolIcon")

// Where a symbol comes from: a theme icon's name or a drawing of our own.
using Source = std::variant<QLatin1StringView, SymbolDrawing::Draw>;

using namespace Qt::Literals::StringLiterals;

// Built at the first call, which C++ makes thread-safe for a local static. Several names may share
// a source, but a name can have just one row: a map drops repeated keys. The theme names are views
// of string literals, which live as long as the program, so copies of a row can be kept freely.
const std::map<QString, Source>& table() {
    static const std::map<QString, Source> symbols{
        // Status item and menu bar.
        {u"waveform.circle"_s, &SymbolDrawing::waveformCircle},
        {u"waveform.circle.fill"_s, &SymbolDrawing::waveformCircleFill},
        {u"pause.circle.fill"_s, &SymbolDrawing::pauseCircleFill},
        {u"ellipsis.circle"_s, "view-more-horizontal-symbolic"_L1},
        {u"checkmark.circle.fill"_s, &SymbolDrawing::checkmarkCircleFill},
        {u"exclamationmark.circle"_s, &SymbolDrawing::exclamationmarkCircle},
        {u"mic.circle.fill"_s, &SymbolDrawing::micCircleFill},
        {u"xmark.circle.fill"_s, &SymbolDrawing::xmarkCircleFill},
        {u"stop.circle.fill"_s, &SymbolDrawing::stopCircleFill},
        {u"play.circle.fill"_s, &SymbolDrawing::playCircleFill},
        // Status badges.
        {u"checkmark.circle"_s, &SymbolDrawing::checkmarkCircle},
        {u"waveform"_s, &SymbolDrawing::waveform},
        {u"pause.circle"_s, &SymbolDrawing::pauseCircle},
        {u"gearshape"_s, "emblem-system-symbolic"_L1},
        {u"exclamationmark.triangle"_s, "dialog-warning-symbolic"_L1},
        // Transcript badges.
        {u"eye"_s, "view-reveal-symbolic"_L1},
        {u"questionmark.circle"_s, "dialog-question-symbolic"_L1},
        // Settings tabs and section groups.
        {u"checkmark.shield"_s, "security-high-symbolic"_L1},
        {u"slider.horizontal.3"_s, &SymbolDrawing::sliderHorizontal3},
        {u"mic.circle"_s, &SymbolDrawing::micCircle},
        {u"sparkles.rectangle.stack"_s, &SymbolDrawing::sparklesOnStack},
        {u"keyboard"_s, "input-keyboard-symbolic"_L1},
        {u"gearshape.2"_s, "preferences-system-symbolic"_L1},
        {u"memorychip"_s, "application-x-firmware-symbolic"_L1},
        {u"square.and.arrow.down"_s, "document-save-symbolic"_L1},
        {u"bell.badge"_s, "preferences-system-notifications-symbolic"_L1},
        {u"mic.badge.shield.checkmark"_s, "preferences-system-privacy-symbolic"_L1},
        {u"text.badge.checkmark"_s, "tools-check-spelling-symbolic"_L1},
        {u"timer"_s, "preferences-system-time-symbolic"_L1},
        {u"speedometer"_s, "power-profile-performance-symbolic"_L1},
        {u"sparkles"_s, &SymbolDrawing::sparkles},
        {u"rectangle.split.3x1"_s, &SymbolDrawing::rectangleSplit3x1},
        {u"network"_s, "network-workgroup-symbolic"_L1},
        {u"dial.medium"_s, "power-profile-balanced-symbolic"_L1},
        {u"lock.shield"_s, "channel-secure-symbolic"_L1},
        {u"info.circle"_s, "help-about-symbolic"_L1},
        // Readiness diagnostics.
        {u"mic.fill"_s, "audio-input-microphone-symbolic"_L1},
        {u"cursorarrow.rays"_s, "input-mouse-symbolic"_L1},
        {u"apple.logo"_s, "computer-symbolic"_L1},
        {u"waveform.path.ecg"_s, &SymbolDrawing::waveformPathEcg},
        {u"bolt.trianglebadge.exclamationmark"_s, "dialog-warning-symbolic"_L1},
        {u"externaldrive"_s, "drive-harddisk-symbolic"_L1},
        {u"shippingbox"_s, "package-x-generic-symbolic"_L1},
        // Permissions and About pages.
        {u"checkmark.shield.fill"_s, "security-high-symbolic"_L1},
        {u"person.crop.circle"_s, "avatar-default-symbolic"_L1},
        {u"cpu"_s, "application-x-firmware-symbolic"_L1},
        // Recording pill.
        {u"stop.circle"_s, &SymbolDrawing::stopCircle},
        {u"wand.and.stars"_s, &SymbolDrawing::wandAndStars},
        {u"waveform.and.magnifyingglass"_s, &SymbolDrawing::waveformWithMagnifier},
        {u"waveform.badge.magnifyingglass"_s, &SymbolDrawing::waveformWithMagnifier},
        {u"waveform.badge.minus"_s, &SymbolDrawing::waveformWithMinus},
        {u"doc.on.doc"_s, "edit-copy-symbolic"_L1},
        {u"doc.on.clipboard"_s, "edit-paste-symbolic"_L1},
        {u"text.cursor"_s, &SymbolDrawing::textCursor},
        {u"text.insert"_s, "insert-text-symbolic"_L1},
        {u"tray.full"_s, "document-open-recent-symbolic"_L1},
        {u"star"_s, "non-starred-symbolic"_L1},
        {u"star.slash"_s, &SymbolDrawing::starSlash},
        {u"trash"_s, "user-trash-symbolic"_L1},
        {u"folder"_s, "folder-symbolic"_L1},
        {u"pencil"_s, "document-edit-symbolic"_L1},
        {u"arrow.right"_s, "go-next-symbolic"_L1},
        {u"arrow.triangle.2.circlepath"_s, "view-refresh-symbolic"_L1},
        {u"exclamationmark.triangle.fill"_s, "dialog-warning-symbolic"_L1},
        {u"mic.badge.plus"_s, &SymbolDrawing::micBadgePlus},
        {u"xmark"_s, &SymbolDrawing::xmark},
        {u"stop.fill"_s, "media-playback-stop-symbolic"_L1},
        {u"play.fill"_s, "media-playback-start-symbolic"_L1},
        {u"pause.fill"_s, "media-playback-pause-symbolic"_L1},
        // Audio devices.
        {u"mic"_s, "audio-input-microphone-symbolic"_L1},
        {u"rectangle.3.group.bubble.left"_s, "audio-card-symbolic"_L1},
        {u"person.wave.2.fill"_s, "system-users-symbolic"_L1},
        {u"speaker.wave.2.fill"_s, "audio-volume-high-symbolic"_L1},
        {u"waveform.slash"_s, "microphone-sensitivity-muted-symbolic"_L1},
        {u"info.circle.fill"_s, "help-about-symbolic"_L1},
        // Meetings workspace.
        {u"person.2.wave.2"_s, "system-users-symbolic"_L1},
        {u"clock"_s, "preferences-system-time-symbolic"_L1},
        {u"checklist"_s, "view-list-bullet-symbolic"_L1},
        {u"circle"_s, "radio-symbolic"_L1},
        {u"waveform.badge.mic"_s, "audio-input-microphone-symbolic"_L1},
        {u"text.alignleft"_s, "format-justify-left-symbolic"_L1},
        {u"doc.text.magnifyingglass"_s, "edit-find-symbolic"_L1},
        {u"person.2"_s, "system-users-symbolic"_L1},
        // Meeting detail.
        {u"person"_s, "avatar-default-symbolic"_L1},
        {u"person.fill"_s, "avatar-default-symbolic"_L1},
        {u"tag"_s, "bookmark-new-symbolic"_L1},
        {u"calendar"_s, "x-office-calendar-symbolic"_L1},
        {u"repeat"_s, "media-playlist-repeat-symbolic"_L1},
        {u"waveform.badge.exclamationmark"_s, "audio-x-generic-symbolic"_L1},
        {u"text.badge.xmark"_s, "edit-clear-symbolic"_L1},
        // Meeting templates and the action items list.
        {u"bubble.left.and.bubble.right"_s, "chat-message-new-symbolic"_L1},
        {u"person.3"_s, "system-users-symbolic"_L1},
        {u"person.badge.clock"_s, "user-away-symbolic"_L1},
        {u"building.2"_s, "x-office-address-book-symbolic"_L1},
        {u"lightbulb"_s, "display-brightness-symbolic"_L1},
        // Dictation home.
        {u"hand.raised.circle.fill"_s, "action-unavailable-symbolic"_L1},
        {u"externaldrive.badge.exclamationmark"_s, "drive-harddisk-symbolic"_L1},
        // Advanced settings.
        {u"slash.circle"_s, "action-unavailable-symbolic"_L1},
        {u"arrow.down.circle.fill"_s, "folder-download-symbolic"_L1},
        {u"shippingbox.circle.fill"_s, "package-x-generic-symbolic"_L1},
        {u"cloud"_s, "weather-overcast-symbolic"_L1},
        {u"square.and.arrow.up"_s, "send-to-symbolic"_L1},
        {u"arrow.counterclockwise"_s, "edit-undo-symbolic"_L1},
        {u"checkmark"_s, "object-select-symbolic"_L1},
        // Built-in modes.
        {u"brain"_s, "system-run-symbolic"_L1},
        {u"envelope"_s, "mail-unread-symbolic"_L1},
        {u"bubble.left"_s, "chat-message-new-symbolic"_L1},
        {u"note.text"_s, "accessories-text-editor-symbolic"_L1},
        {u"globe"_s, "web-browser-symbolic"_L1},
        // Transcripts workspace.
        {u"magnifyingglass"_s, "system-search-symbolic"_L1},
        {u"star.fill"_s, "starred-symbolic"_L1},
        {u"line.3.horizontal.decrease.circle"_s, "view-list-symbolic"_L1},
        {u"doc.fill"_s, "text-x-generic-symbolic"_L1},
        {u"arrow.trianglehead.2.clockwise"_s, "view-refresh-symbolic"_L1},
        // Tray popover.
        {u"arrow.up.circle"_s, "software-update-available-symbolic"_L1},
        {u"arrow.down.circle"_s, "folder-download-symbolic"_L1},
        {u"hand.raised"_s, "preferences-system-privacy-symbolic"_L1},
        {u"macwindow"_s, &SymbolDrawing::macwindow},
        // Local model server panel.
        {u"arrow.clockwise"_s, "view-refresh-symbolic"_L1},
        // AI providers page.
        {u"bolt.circle"_s, &SymbolDrawing::boltCircle},
        // Per-application modes.
        {u"app"_s, "application-x-executable-symbolic"_L1},
        {u"plus"_s, "list-add-symbolic"_L1},
        {u"minus.circle"_s, "list-remove-symbolic"_L1},
        // Account sign-in.
        {u"person.crop.circle.badge.checkmark"_s, "avatar-default-symbolic"_L1},
        {u"checkmark.seal.fill"_s, "emblem-ok-symbolic"_L1},
        {u"person.crop.circle.badge.plus"_s, "contact-new-symbolic"_L1},
        // Onboarding permissions.
        {u"accessibility"_s, "preferences-desktop-accessibility-symbolic"_L1},
        {u"plus.app"_s, "list-add-symbolic"_L1},
        // Modes page.
        {u"minus"_s, "list-remove-symbolic"_L1},
        {u"questionmark.square.dashed"_s, &SymbolDrawing::questionmarkSquareDashed},
        {u"waveform.badge.plus"_s, &SymbolDrawing::waveformWithPlus},
        // Shortcuts page tips.
        {u"escape"_s, "process-stop-symbolic"_L1},
        {u"arrow.2.squarepath"_s, "media-playlist-repeat-symbolic"_L1},
        {u"doc.badge.plus"_s, "document-new-symbolic"_L1},
        {u"link"_s, "insert-link-symbolic"_L1},
        // Speech engine settings.
        {u"exclamationmark.circle.fill"_s, &SymbolDrawing::exclamationmarkCircleFill},
        // Onboarding engine and ready steps.
        {u"cloud.fill"_s, "weather-overcast-symbolic"_L1},
        {u"chevron.up.chevron.down"_s, "pan-down-symbolic"_L1},
        // Menu buttons.
        {u"chevron.down"_s, &SymbolDrawing::chevronDown},
        {u"menubar.rectangle"_s, "open-menu-symbolic"_L1},
    };
    return symbols;
}

// Looks up a name the caller expects to exist. An unknown one is logged and stops a build with
// assertions enabled; without them the caller gets null and must check for it. To ask about a name
// without that, use contains().
const Source* find(const QString& name) {
    const auto& symbols = table();
    const auto found = symbols.find(name);
    if (found == symbols.end()) {
        qCWarning(lcSymbolIcon) << "No symbol named" << name;
        Q_ASSERT_X(false, "SymbolIcon", "a symbol name without a table row");
        return nullptr;
    }
    // Points into the static map, so the caller neither frees it nor has to copy it at once.
    return &found->second;
}

QPixmap render(const Source& source, const QColor& color, int size, qreal ratio) {
    // At least one pixel, since a painter cannot begin on a null pixmap.
    const int side = std::max(1, qRound(size * ratio));
    QPixmap pixmap(side, side);
    // A new pixmap has undefined contents, and both ways of drawing below rely on transparency
    // around the shape.
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (const auto* themeName = std::get_if<QLatin1StringView>(&source)) {
        const QIcon themed = QIcon::fromTheme(QString(*themeName));
        // Asked for at ratio 1.0, because `side` already counts device pixels; passing the ratio
        // here too would apply it twice. Drawing into the full rectangle stretches an icon the
        // theme has only in another size.
        painter.drawPixmap(QRect(0, 0, side, side), themed.pixmap(QSize(side, side), 1.0));
        // Symbolic theme icons are one colour: keep their shape, take ours.
        painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
        // SourceIn replaces the colour and multiplies by the alpha already there, so soft edges
        // stay soft and empty pixels stay empty.
        painter.fillRect(QRect(0, 0, side, side), color);
    } else {
        // Maps the 16-unit box of the drawings onto the bitmap. With a side of 24 the factor is
        // 1.5, and the pen of 1.5 units covers 2.25 pixels.
        painter.scale(side / 16.0, side / 16.0);
        // The drawings expect exactly this setup: a round pen, and a brush of the same colour for
        // their solid parts.
        painter.setPen(QPen(color, 1.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        painter.setBrush(color);
        std::get<SymbolDrawing::Draw>(source)(painter);
    }
    // Painting has to end before the pixmap is altered. The ratio is set last on purpose: set
    // earlier, the painter would scale its coordinates by it, on top of the sizes worked out
    // above.
    painter.end();
    pixmap.setDevicePixelRatio(ratio);
    return pixmap;
}

// Renders the symbol afresh for each size and device-pixel ratio asked.
class SymbolIconEngine final : public QIconEngine {
public:
    // Keeps its own copy of the row, which is just a string view or a function pointer. `size`
    // limits actualSize and does not fix the size that is rendered.
    SymbolIconEngine(Source source, QColor color, int size)
        : source_(source), color_(std::move(color)), size_(size) {}

    // Mode and state are ignored, so a disabled or selected icon looks the same as a normal one;
    // the colour is the caller's choice.
    void paint(QPainter* painter, const QRect& rect, QIcon::Mode, QIcon::State) override {
        // Rendering at the target's own ratio keeps the symbol sharp on a scaled screen. A painter
        // without a device counts as ratio 1.
        const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
        painter->drawPixmap(rect,
                            render(source_, color_, std::min(rect.width(), rect.height()), ratio));
    }

    QPixmap pixmap(const QSize& size, QIcon::Mode mode, QIcon::State state) override {
        // At scale 1 the logical and the device size are the same.
        return scaledPixmap(size, mode, state, 1.0);
    }

    // `size` is in device pixels.
    QPixmap scaledPixmap(const QSize& size, QIcon::Mode, QIcon::State, qreal scale) override {
        // Guards the division below against a scale of zero or less.
        const qreal ratio = scale > 0 ? scale : 1.0;
        // Divides because render multiplies by the ratio again: 48 device pixels at scale 2 become
        // 24 logical ones, and the bitmap comes out 48 wide. The shorter side decides, as symbols
        // are square.
        return render(source_, color_, qRound(std::min(size.width(), size.height()) / ratio),
                      ratio);
    }

    QSize actualSize(const QSize& size, QIcon::Mode, QIcon::State) override {
        // The largest square that fits the request, up to eight times the nominal size. For a size
        // of 16 the limit is 128: a request of 200 by 100 gives 100, one of 256 by 256 gives 128.
        // A nominal size of zero or less counts as 1.
        const int side = std::min({size.width(), size.height(), std::max(size_, 1) * 8});
        return QSize(side, side);
    }

    // QIcon calls this when it needs a separate copy; the new engine belongs to the caller.
    QIconEngine* clone() const override { return new SymbolIconEngine(source_, color_, size_); }

private:
    Source source_;
    QColor color_;
    int size_;
};

} // namespace

// Nothing is rendered here beyond the lookup. The theme is asked at each rendering, so an icon
// made earlier follows a later change of theme the next time it is painted. An unknown name gives
// a null icon.
QIcon SymbolIcon::icon(const QString& name, const QColor& color, int size) {
    const Source* source = find(name);
    if (!source) {
        return {};
    }
    // QIcon takes ownership of its engine.
    return QIcon(new SymbolIconEngine(*source, color, size));
}

// Renders at once for a known device-pixel ratio; unlike an icon, the result is fixed and turns
// blurred if shown at a higher ratio. An unknown name gives a null pixmap.
QPixmap SymbolIcon::pixmap(const QString& name, const QColor& color, int size,
                           qreal devicePixelRatio) {
    const Source* source = find(name);
    if (!source) {
        return {};
    }
    return render(*source, color, size, devicePixelRatio);
}

// Asks the table directly, so a missing name is a plain false, without the warning and assertion
// of find().
bool SymbolIcon::contains(const QString& name) {
    return table().contains(name);
}

QStringList SymbolIcon::names() {
    QStringList result;
    // The map is ordered by key, so the names come out sorted and not in the order of the table's
    // groups.
    for (const auto& [name, source] : table()) {
        result.append(name);
    }
    return result;
}

// Empty in two cases: for an unknown name, and for a symbol that is drawn here. So "gearshape"
// gives "emblem-system-symbolic", while "waveform" gives an empty string. Like contains(), it does
// not warn.
QString SymbolIcon::themeIconName(const QString& name) {
    const auto found = table().find(name);
    if (found == table().end()) {
        return {};
    }
    if (const auto* themeName = std::get_if<QLatin1StringView>(&found->second)) {
        return QString(*themeName);
    }
    return {};
}

void SymbolIcon::installFallbackTheme() {
    // Qt searches this theme for icons the current theme lacks. The setting holds for the whole
    // application, not just for the icons made here.
    QIcon::setFallbackThemeName(QString(fallbackThemeName));
    // With no current theme at all, the fallback becomes the current one; a theme that is already
    // set stays in place.
    if (QIcon::themeName().isEmpty()) {
        QIcon::setThemeName(QString(fallbackThemeName));
    }
}

} // namespace velmora
