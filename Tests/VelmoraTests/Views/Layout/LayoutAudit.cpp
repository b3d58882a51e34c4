#include "LayoutAudit.h"

#include "Velmora/Design/VLLabel.h"

#include <QAbstractButton>
#include <QLabel>
#include <QLayout>
#include <QScrollArea>
#include <QTextDocument>
#include <QWidget>

namespace velmora::test {
namespace {

// Rounding in layouts and style metrics leaves a pixel here and there.
constexpr int tolerance = 1;

bool isShown(const QWidget& widget) {
    return widget.isVisible() && widget.width() > 0 && widget.height() > 0;
}

QString plainText(const QLabel& label) {
    // A design-system label that elides shows its text cut to its width.
    if (const auto* designed = qobject_cast<const VLLabel*>(&label);
        designed != nullptr && designed->isElided()) {
        return designed->displayedText();
    }
    if (Qt::mightBeRichText(label.text())) {
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }
    return label.text();
}

bool isElided(const QString& text) {
    return text.trimmed().endsWith(QChar(0x2026));
}

// Whether `widget` is one of the items `layout` places, directly or through
// a nested layout.
bool places(const QLayout& layout, const QWidget& widget) {
    for (int index = 0; index < layout.count(); ++index) {
        QLayoutItem* item = layout.itemAt(index);
        if (item->widget() == &widget) {
            return true;
        }
        if (const QLayout* nested = item->layout(); nested != nullptr && places(*nested, widget)) {
            return true;
        }
    }
    return false;
}

// Whether a scroll area may move its content along `orientation`: an area
// that scrolls one way only turns the other scroll bar off.
bool scrolls(const QScrollArea& area, Qt::Orientation orientation) {
    const Qt::ScrollBarPolicy policy = orientation == Qt::Vertical
                                           ? area.verticalScrollBarPolicy()
                                           : area.horizontalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff;
}

} // namespace

QStringList LayoutAudit::findings(const QWidget& window) {
    QStringList found;
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        widgets.append(child);
    }
    for (const QWidget* widget : widgets) {
        if (!isShown(*widget) || (widget != &window && widget->isWindow())) {
            continue;
        }
        auditText(*widget, found);
        auditBounds(*widget, found);
        auditOverlaps(*widget, found);
        auditNestedScrolling(*widget, found);
    }
    return found;
}

void LayoutAudit::auditText(const QWidget& widget, QStringList& findings) {
    QString text;
    bool wraps = false;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = plainText(*label);
        wraps = label->wordWrap();
    }
    if (text.trimmed().isEmpty() || isElided(text)) {
        return;
    }
    const QSize hint = widget.sizeHint();
    if (wraps) {
        const int needed = widget.heightForWidth(widget.width());
        if (needed > widget.height() + tolerance) {
            findings.append(QStringLiteral("%1 is cut vertically (%2 of %3 px)")
                                .arg(describe(widget))
                                .arg(widget.height())
                                .arg(needed));
        }
        return;
    }
    if (hint.width() > widget.width() + tolerance) {
        findings.append(QStringLiteral("%1 is narrower than its text (%2 of %3 px)")
                            .arg(describe(widget))
                            .arg(widget.width())
                            .arg(hint.width()));
    }
    if (hint.height() > widget.height() + tolerance) {
        findings.append(QStringLiteral("%1 is lower than its text (%2 of %3 px)")
                            .arg(describe(widget))
                            .arg(widget.height())
                            .arg(hint.height()));
    }
}

void LayoutAudit::auditBounds(const QWidget& widget, QStringList& findings) {
    const QWidget* parent = widget.parentWidget();
    if (parent == nullptr || widget.isWindow() || parent->layout() == nullptr ||
        !places(*parent->layout(), widget)) {
        return;
    }
    const QRect inside = parent->rect().adjusted(-tolerance, -tolerance, tolerance, tolerance);
    if (!inside.contains(widget.geometry())) {
        findings.append(QStringLiteral("%1 spills out of %2 (%3,%4 %5x%6 in %7x%8)")
                            .arg(describe(widget), describe(*parent))
                            .arg(widget.x())
                            .arg(widget.y())
                            .arg(widget.width())
                            .arg(widget.height())
                            .arg(parent->width())
                            .arg(parent->height()));
    }
}

void LayoutAudit::auditOverlaps(const QWidget& parent, QStringList& findings) {
    const QLayout* layout = parent.layout();
    if (layout == nullptr) {
        return;
    }
    QList<const QWidget*> placed;
    for (const QWidget* child : parent.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        if (isShown(*child) && !child->isWindow() && places(*layout, *child)) {
            placed.append(child);
        }
    }
    for (qsizetype first = 0; first < placed.size(); ++first) {
        for (qsizetype second = first + 1; second < placed.size(); ++second) {
            const QRect shared = placed[first]->geometry().intersected(placed[second]->geometry());
            if (shared.width() > tolerance && shared.height() > tolerance) {
                findings.append(QStringLiteral("%1 overlaps %2")
                                    .arg(describe(*placed[first]), describe(*placed[second])));
            }
        }
    }
}

void LayoutAudit::auditNestedScrolling(const QWidget& widget, QStringList& findings) {
    const auto* inner = qobject_cast<const QScrollArea*>(&widget);
    if (inner == nullptr) {
        return;
    }
    for (const QWidget* ancestor = widget.parentWidget();
         ancestor != nullptr && !ancestor->isWindow(); ancestor = ancestor->parentWidget()) {
        const auto* outer = qobject_cast<const QScrollArea*>(ancestor);
        if (outer == nullptr) {
            continue;
        }
        for (const Qt::Orientation orientation : {Qt::Vertical, Qt::Horizontal}) {
            if (scrolls(*outer, orientation) && scrolls(*inner, orientation)) {
                findings.append(QStringLiteral("%1 scrolls %2 inside %3")
                                    .arg(describe(widget),
                                         orientation == Qt::Vertical ? QStringLiteral("vertically")
                                                                     : QStringLiteral("sideways"),
                                         describe(*outer)));
            }
        }
        return;
    }
}

QString LayoutAudit::describe(const QWidget& widget) {
    QStringList path;
    for (const QWidget* step = &widget; step != nullptr && path.size() < 4;
         step = step->parentWidget()) {
        const QString name = step->objectName();
        path.prepend(name.isEmpty() ? QString::fromLatin1(step->metaObject()->className()) : name);
    }
    QString text;
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        text = button->text();
    } else if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        text = plainText(*label);
    }
    text = text.simplified();
    if (text.size() > 40) {
        text = text.left(40) + QChar(0x2026);
    }
    QString described =
        path.join(u'/') + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
    // With DANTREL_LAYOUT_AUDIT_TRACE set, each finding also lists the sizes
    // of the widgets around it, which tells which ancestor squeezes it.
    if (qEnvironmentVariableIsSet("DANTREL_LAYOUT_AUDIT_TRACE")) {
        for (const QWidget* step = &widget; step != nullptr; step = step->parentWidget()) {
            described += QStringLiteral("\n      %1 %2x%3 hint %4x%5 min %6x%7 max %8x%9")
                             .arg(QString::fromLatin1(step->metaObject()->className()) + u' ' +
                                  step->objectName())
                             .arg(step->width())
                             .arg(step->height())
                             .arg(step->sizeHint().width())
                             .arg(step->sizeHint().height())
                             .arg(step->minimumSizeHint().width())
                             .arg(step->minimumSizeHint().height())
                             .arg(step->maximumWidth())
                             .arg(step->maximumHeight());
        }
    }
    return described;
}

} // namespace velmora::test
