#include "X11ActiveWindowReader.h"

#include "X11Display.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <memory>

namespace velmora {
namespace {

// Longer titles and ids than this are cut: the capture keeps far less.
constexpr long maximumPropertyLongs = 4096;

struct PropertyValue {
    Atom type = 0;
    int format = 0;
    QByteArray bytes;
    unsigned long items = 0;
};

std::optional<PropertyValue> readProperty(Display* display, Window window, Atom property) {
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maximumPropertyLongs, False,
                           AnyPropertyType, &type, &format, &items, &remaining, &data) != Success) {
        return std::nullopt;
    }
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (type == 0 || data == nullptr) {
        return std::nullopt;
    }
    // Xlib hands 32-bit items over as longs.
    const qsizetype itemSize = format == 32 ? qsizetype(sizeof(long)) : format / 8;
    return PropertyValue{
        type, format,
        QByteArray(reinterpret_cast<const char*>(data), itemSize * static_cast<qsizetype>(items)),
        items};
}

Atom existingAtom(Display* display, const char* name) {
    return XInternAtom(display, name, True);
}

std::optional<unsigned long> cardinal(Display* display, Window window, const char* name) {
    const Atom property = existingAtom(display, name);
    if (property == 0) {
        return std::nullopt;
    }
    const auto value = readProperty(display, window, property);
    if (!value || value->format != 32 || value->items < 1) {
        return std::nullopt;
    }
    return *reinterpret_cast<const unsigned long*>(value->bytes.constData());
}

// A text property in UTF-8 or Latin-1 (STRING); none when absent or empty.
std::optional<QString> text(Display* display, Window window, const char* name) {
    const Atom property = existingAtom(display, name);
    if (property == 0) {
        return std::nullopt;
    }
    const auto value = readProperty(display, window, property);
    if (!value || value->format != 8 || value->bytes.isEmpty()) {
        return std::nullopt;
    }
    if (value->type == XA_STRING) {
        return QString::fromLatin1(value->bytes);
    }
    return QString::fromUtf8(value->bytes);
}

std::optional<QString> windowClass(Display* display, Window window) {
    XClassHint hint{};
    if (XGetClassHint(display, window, &hint) == 0) {
        return std::nullopt;
    }
    const std::unique_ptr<char, int (*)(void*)> name(hint.res_name, XFree);
    const std::unique_ptr<char, int (*)(void*)> className(hint.res_class, XFree);
    if (className && *className != '\0') {
        return QString::fromLocal8Bit(className.get());
    }
    if (name && *name != '\0') {
        return QString::fromLocal8Bit(name.get());
    }
    return std::nullopt;
}

std::optional<QString> desktopEntryId(Display* display, Window window) {
    for (const char* property : {"_GTK_APPLICATION_ID", "_KDE_NET_WM_DESKTOP_FILE"}) {
        if (auto id = text(display, window, property)) {
            if (id->endsWith(QLatin1String(".desktop"))) {
                id->chop(8);
            }
            return id;
        }
    }
    return std::nullopt;
}

} // namespace

std::optional<ActiveWindowInfo> X11ActiveWindowReader::read(const QString& displayName) {
    X11Display connection(displayName);
    if (!connection.isOpen()) {
        return std::nullopt;
    }
    Display* display = connection.get();
    const auto active = cardinal(display, DefaultRootWindow(display), "_NET_ACTIVE_WINDOW");
    if (!active || *active == 0) {
        return std::nullopt;
    }
    const auto window = static_cast<Window>(*active);
    ActiveWindowInfo info;
    if (const auto pid = cardinal(display, window, "_NET_WM_PID");
        pid && *pid > 0 && *pid <= 0x7fffffff) {
        info.processIdentifier = static_cast<qint32>(*pid);
    }
    info.desktopEntryId = desktopEntryId(display, window);
    info.windowClass = windowClass(display, window);
    info.title = text(display, window, "_NET_WM_NAME");
    if (!info.title) {
        info.title = text(display, window, "WM_NAME");
    }
    // A window that is gone by now answered every question with an error.
    if (connection.takeError()) {
        return std::nullopt;
    }
    return info;
}

} // namespace velmora
