#include "X11WindowProperties.h"

#include <QByteArray>

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <memory>

namespace velmora::X11WindowProperties {
namespace {

// Longer titles and ids than this are cut: the capture keeps far less.
constexpr long maximumTextLongs = 4096;

struct PropertyValue {
    Atom type = 0;
    int format = 0;
    QByteArray bytes;
    unsigned long items = 0;
};

std::optional<PropertyValue> readProperty(Display* display, Window window, const char* name,
                                          long maximumLongs) {
    const Atom property = existingAtom(display, name);
    if (property == 0) {
        return std::nullopt;
    }
    Atom type = 0;
    int format = 0;
    unsigned long items = 0;
    unsigned long remaining = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(display, window, property, 0, maximumLongs, False, AnyPropertyType,
                           &type, &format, &items, &remaining, &data) != Success) {
        return std::nullopt;
    }
    const std::unique_ptr<unsigned char, int (*)(void*)> owned(data, XFree);
    if (type == 0 || data == nullptr || (format != 8 && format != 16 && format != 32)) {
        return std::nullopt;
    }
    // Xlib hands 32-bit items over as longs, 16-bit ones as shorts.
    const qsizetype itemSize = format == 32   ? qsizetype(sizeof(long))
                               : format == 16 ? qsizetype(sizeof(short))
                                              : 1;
    return PropertyValue{
        type, format,
        QByteArray(reinterpret_cast<const char*>(data), itemSize * static_cast<qsizetype>(items)),
        items};
}

} // namespace

unsigned long existingAtom(_XDisplay* display, const char* name) {
    return XInternAtom(display, name, True);
}

std::optional<unsigned long> cardinal(_XDisplay* display, unsigned long window, const char* name) {
    const QList<unsigned long> items = cardinals(display, window, name, 1);
    if (items.isEmpty()) {
        return std::nullopt;
    }
    return items.first();
}

QList<unsigned long> cardinals(_XDisplay* display, unsigned long window, const char* name,
                               long maximumItems) {
    const auto value = readProperty(display, window, name, maximumItems);
    if (!value || value->format != 32) {
        return {};
    }
    const auto* items = reinterpret_cast<const unsigned long*>(value->bytes.constData());
    return QList<unsigned long>(items, items + value->items);
}

std::optional<QString> text(_XDisplay* display, unsigned long window, const char* name) {
    const auto value = readProperty(display, window, name, maximumTextLongs);
    if (!value || value->format != 8 || value->bytes.isEmpty()) {
        return std::nullopt;
    }
    if (value->type == XA_STRING) {
        return QString::fromLatin1(value->bytes);
    }
    return QString::fromUtf8(value->bytes);
}

std::optional<QString> windowClass(_XDisplay* display, unsigned long window) {
    const auto value = readProperty(display, window, "WM_CLASS", maximumTextLongs);
    if (!value || value->format != 8 || value->type != XA_STRING) {
        return std::nullopt;
    }
    // "instance\0Class\0"; the last zero is sometimes missing.
    const QList<QByteArray> parts = value->bytes.split('\0');
    const QByteArray instance = parts.value(0);
    const QByteArray className = parts.value(1);
    if (!className.isEmpty()) {
        return QString::fromLatin1(className);
    }
    if (!instance.isEmpty()) {
        return QString::fromLatin1(instance);
    }
    return std::nullopt;
}

std::optional<QString> desktopEntryId(_XDisplay* display, unsigned long window) {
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

std::optional<qint32> processIdentifier(_XDisplay* display, unsigned long window) {
    const auto pid = cardinal(display, window, "_NET_WM_PID");
    if (!pid || *pid == 0 || *pid > 0x7fffffff) {
        return std::nullopt;
    }
    return static_cast<qint32>(*pid);
}

} // namespace velmora::X11WindowProperties
