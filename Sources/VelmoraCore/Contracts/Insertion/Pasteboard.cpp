/*
 * Keeps one process-wide clipboard pointer, which general() hands out and setGeneral() replaces.
 * It starts as a clipboard that reads as empty and logs a warning on each write, so callers need
 * no null check. The base class answers PRIMARY selection calls as a desktop without one, so an
 * implementation overrides them only where it has that selection.
 */
#include "Pasteboard.h"

#include <QLoggingCategory>

#include <utility>

namespace velmora {
namespace {

Q_LOGGING_CATEGORY(pasteboardLog, "com.dantrel.Pasteboard")

// Stands in until the application installs the desktop's clipboard.
class UnavailablePasteboard final : public Pasteboard {
public:
    std::optional<QString> string() const override { return std::nullopt; }
    QList<PasteboardItemData> items() const override { return {}; }
    void clearContents() override { warn(); }
    void setString(const QString&) override { warn(); }
    void writeItems(const QList<PasteboardItemData>&) override { warn(); }

private:
    static void warn() {
        qCWarning(pasteboardLog, "No clipboard is available; the text was not copied");
    }
};

std::shared_ptr<Pasteboard>& installedGeneral() {
    static std::shared_ptr<Pasteboard> pasteboard = std::make_shared<UnavailablePasteboard>();
    return pasteboard;
}

} // namespace

bool Pasteboard::setPrimarySelection(const QString& /*text*/) {
    return false;
}

std::optional<QString> Pasteboard::primarySelection() const {
    return std::nullopt;
}

bool Pasteboard::holdsPrimarySelection() const {
    return false;
}

std::shared_ptr<Pasteboard> Pasteboard::general() {
    return installedGeneral();
}

void Pasteboard::setGeneral(std::shared_ptr<Pasteboard> pasteboard) {
    // Null brings back the empty clipboard; code still holding the earlier pointer keeps using the
    // earlier object.
    installedGeneral() =
        pasteboard ? std::move(pasteboard) : std::make_shared<UnavailablePasteboard>();
}

} // namespace velmora
