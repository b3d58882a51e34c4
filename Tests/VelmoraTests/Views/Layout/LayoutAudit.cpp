/*
 * Measures the widgets of a window and returns a sentence for each layout fault: cut text,
 * children that spill out or overlap, scrolling inside scrolling, content cut sideways, uneven
 * left edges and text too near a scrolled edge. `findings` passes the window and its shown
 * descendants through the checks on single widgets, which append to one list, then runs the
 * scrolled edge check once, since that one compares widgets across the whole window.
 * `screenFindings` is separate and compares the window's frame with its screen. The checks read
 * the geometry as it is at the call, so the window must be shown and its layouts settled first;
 * hidden widgets yield nothing.
 */
#include "LayoutAudit.h"

#include "Velmora/Design/VLBlockColumn.h"
#include "Velmora/Design/VLCard.h"
#include "Velmora/Design/VLCardShadow.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLTintedPanel.h"

#include <QAbstractButton>
#include <QBoxLayout>
#include <QLabel>
#include <QLayout>
#include <QLineEdit>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QTextDocument>
#include <QWidget>

#include <algorithm>
#include <optional>

namespace velmora::test {
namespace {

// Rounding in layouts and style metrics leaves a pixel here and there.
constexpr int tolerance = 1;

// isVisible() is also false when an ancestor is hidden, so a widget on a hidden page is left out
// without a check of its parents.
bool isShown(const QWidget& widget) {
    return widget.isVisible() && widget.width() > 0 && widget.height() > 0;
}

QString plainText(const QLabel& label) {
    // A design-system label that elides shows its text cut to its width.
    if (const auto* designed = qobject_cast<const VLLabel*>(&label);
        designed != nullptr && designed->isElided()) {
        return designed->displayedText();
    }
    // Markup is turned into what the reader sees, so "<b>Hi</b>" counts as "Hi" and a label
    // holding only tags counts as empty.
    if (Qt::mightBeRichText(label.text())) {
        QTextDocument document;
        document.setHtml(label.text());
        return document.toPlainText();
    }
    return label.text();
}

// Looks for the single character U+2026 after trailing blanks are dropped. "Long na…" matches;
// three full stops do not.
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
        // Widgets in a nested layout have the same parent as those of the outer one, so callers
        // may compare their geometries directly.
        if (const QLayout* nested = item->layout(); nested != nullptr && places(*nested, widget)) {
            return true;
        }
    }
    return false;
}

// Whether a scroll area may move its content along `orientation`: an area
// that scrolls one way only turns the other scroll bar off.
bool scrolls(const QScrollArea& area, Qt::Orientation orientation) {
    // Reads the policy and not the present range: an area set to show its bar as needed counts as
    // scrolling even while its content fits.
    const Qt::ScrollBarPolicy policy = orientation == Qt::Vertical
                                           ? area.verticalScrollBarPolicy()
                                           : area.horizontalScrollBarPolicy();
    return policy != Qt::ScrollBarAlwaysOff;
}

// Blocks of a marked column whose left edges differ by more than this are
// laid out apart on purpose (a centred notice in place of the list); closer
// ones read as one edge missed.
constexpr int nearMiss = 24;

// Whether a reader sees `widget` itself: text, an icon, a field or a
// surface, rather than only the widgets it holds.
bool draws(const QWidget& widget) {
    // A list row's highlight (hovered or selected) reaches past the column
    // by design, and a clear panel shows nothing: what starts either is
    // what it holds.
    if (const auto* panel = qobject_cast<const VLTintedPanel*>(&widget)) {
        // For a panel this answer is final; the tests below, with autoFillBackground among them,
        // are not reached.
        return panel->fill().alpha() > 0 &&
               !panel->objectName().endsWith(QStringLiteral("RowHighlight"));
    }
    return qobject_cast<const QLabel*>(&widget) != nullptr ||
           qobject_cast<const QAbstractButton*>(&widget) != nullptr ||
           qobject_cast<const QLineEdit*>(&widget) != nullptr ||
           qobject_cast<const VLCard*>(&widget) != nullptr || widget.autoFillBackground();
}

// Where the first thing a reader sees of `block` starts, in `column`'s
// coordinates; none when it shows nothing.
std::optional<int> visibleLeftEdge(const QWidget& block, const QWidget& column) {
    // Works down from the block until it meets something that draws. `column` must be an ancestor
    // of `block`, as mapTo() requires.
    if (!isShown(block)) {
        return std::nullopt;
    }
    if (draws(block)) {
        // A label's text starts inside its margins.
        const int inset =
            qobject_cast<const QLabel*>(&block) != nullptr ? block.contentsRect().left() : 0;
        // A label 16 px into the column whose contents start 4 px inside it gives 20. The children
        // of a block that draws are not looked at, since its own edge is what the reader sees
        // first.
        return block.mapTo(&column, QPoint()).x() + inset;
    }
    std::optional<int> leftmost;
    bool holdsWidgets = false;
    for (const QWidget* child : block.findChildren<QWidget*>(Qt::FindDirectChildrenOnly)) {
        // A card's shadow is a soft edge around it, not where it starts.
        if (child->isWindow() || qobject_cast<const VLCardShadow*>(child) != nullptr) {
            continue;
        }
        // Counts shown children even when they yield no edge. A container holding only clear,
        // empty panels thus returns none instead of falling through to its own left edge below.
        holdsWidgets = holdsWidgets || isShown(*child);
        if (const std::optional<int> edge = visibleLeftEdge(*child, column)) {
            // Children starting at 24 and 16 make the block start at 16.
            leftmost = leftmost ? std::min(*leftmost, *edge) : *edge;
        }
    }
    if (!holdsWidgets) {
        // A widget of its own drawing (a chip, a badge).
        return block.mapTo(&column, QPoint()).x();
    }
    return leftmost;
}

// Text closer than this to the edge where a scroll area cuts its content
// off reads as lying on that content.
constexpr int clearanceFromScrolledEdge = 8;

bool showsText(const QWidget& widget) {
    // An icon-only button has no text and so cannot lie too close to scrolled content.
    if (const auto* button = qobject_cast<const QAbstractButton*>(&widget)) {
        return !button->text().trimmed().isEmpty();
    }
    if (const auto* label = qobject_cast<const QLabel*>(&widget)) {
        return !label->text().trimmed().isEmpty();
    }
    return false;
}

// Puts widgets with different parents into the window's coordinates so they can be compared. The
// size is the widget's own, not the part left after an ancestor clips it.
QRect boundsIn(const QWidget& widget, const QWidget& window) {
    return {widget.mapTo(&window, QPoint()), widget.size()};
}

QString describeRect(const QRect& rect) {
    return QStringLiteral("%1,%2 %3x%4")
        .arg(rect.x())
        .arg(rect.y())
        .arg(rect.width())
        .arg(rect.height());
}

} // namespace

QStringList LayoutAudit::findings(const QWidget& window) {
    QStringList found;
    // findChildren() returns descendants only, so the window itself is added by hand.
    QList<const QWidget*> widgets{&window};
    for (const QWidget* child : window.findChildren<QWidget*>()) {
        widgets.append(child);
    }
    for (const QWidget* widget : widgets) {
        // findChildren() also returns dialogs and popups that have the window as parent. Such a
        // widget is a window of its own, so it is passed over here.
        if (!isShown(*widget) || (widget != &window && widget->isWindow())) {
            continue;
        }
        auditText(*widget, found);
        auditBounds(*widget, found);
        auditOverlaps(*widget, found);
        auditNestedScrolling(*widget, found);
        auditSidewaysCut(*widget, found);
        auditLeftEdges(*widget, found);
    }
    auditScrolledEdges(window, found);
    return found;
}

QStringList LayoutAudit::screenFindings(const QWidget& window) {
    const QScreen* screen = window.screen();
    if (screen == nullptr) {
        return {};
    }
    // The available area leaves out what the desktop reserves, such as panels, and the frame
    // includes the title bar. Both are in desktop coordinates, so a window placed on a second
    // screen compares correctly.
    const QRect free = screen->availableGeometry();
    const QRect frame = window.frameGeometry();
    if (free.contains(frame)) {
        return {};
    }
    return {QStringLiteral("%1 reaches past the free area of its screen (frame %2 in %3)")
                .arg(describe(window), describeRect(frame), describeRect(free))};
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
    // Elided text is already shortened to fit, so its width says nothing about a fault.
    if (text.trimmed().isEmpty() || isElided(text)) {
        return;
    }
    const QSize hint = widget.sizeHint();
    if (wraps) {
        // The size hint of wrapping text assumes a width the label may not have, so the height is
        // worked out for its actual width. A label 36 px high that needs 54 is reported; one that
        // needs 37 passes.
        const int needed = widget.heightForWidth(widget.width());
        if (needed > widget.height() + tolerance) {
            findings.append(QStringLiteral("%1 is cut vertically (%2 of %3 px)")
                                .arg(describe(widget))
                                .arg(widget.height())
                                .arg(needed));
        }
        return;
    }
    // Text on one line must fit both ways, and a widget too small in both directions gets two
    // findings. With a width of 120, a hint of 121 passes and 122 does not.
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
    // Only children placed by the parent's layout are judged. A widget positioned by hand, such as
    // an overlay, may reach outside on purpose.
    if (parent == nullptr || widget.isWindow() || parent->layout() == nullptr ||
        !places(*parent->layout(), widget)) {
        return;
    }
    // geometry() is in the parent's coordinates, where the parent's own rectangle starts at 0,0. A
    // child may stick out by one pixel on each side; two are reported.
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
        // Widgets outside the layout are left out, since something laid over its siblings by hand
        // is meant to cover them.
        if (isShown(*child) && !child->isWindow() && places(*layout, *child)) {
            placed.append(child);
        }
    }
    for (qsizetype first = 0; first < placed.size(); ++first) {
        // Starting after `first` reports each pair once and never compares a widget with itself.
        for (qsizetype second = first + 1; second < placed.size(); ++second) {
            const QRect shared = placed[first]->geometry().intersected(placed[second]->geometry());
            // The shared area must exceed the tolerance in both directions: a strip 1 px wide and
            // 40 px high passes, while 2 by 2 px is an overlap.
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
            // Only scrolling along the same direction clashes. A strip that scrolls sideways
            // inside a page that scrolls vertically passes when each turns its other bar off.
            if (scrolls(*outer, orientation) && scrolls(*inner, orientation)) {
                findings.append(QStringLiteral("%1 scrolls %2 inside %3")
                                    .arg(describe(widget),
                                         orientation == Qt::Vertical ? QStringLiteral("vertically")
                                                                     : QStringLiteral("sideways"),
                                         describe(*outer)));
            }
        }
        // Stops at the nearest enclosing area. One further out is compared with that area when the
        // latter is audited itself.
        return;
    }
}

void LayoutAudit::auditSidewaysCut(const QWidget& widget, QStringList& findings) {
    const auto* area = qobject_cast<const QScrollArea*>(&widget);
    if (area == nullptr || area->widget() == nullptr || !scrolls(*area, Qt::Horizontal)) {
        return;
    }
    // Only a thin scroll bar tells that a row cut at the edge goes on.
    const QScrollBar& bar = *area->horizontalScrollBar();
    // The scroll area sets this maximum to the width that does not fit: content of 520 px in a
    // viewport of 500 gives 20.
    if (bar.maximum() > tolerance) {
        findings.append(QStringLiteral("%1 cuts %2 px of %3 at its right edge")
                            .arg(describe(widget))
                            .arg(bar.maximum())
                            .arg(describe(*area->widget())));
    }
}

void LayoutAudit::auditLeftEdges(const QWidget& column, QStringList& findings) {
    const auto* layout = qobject_cast<const QBoxLayout*>(column.layout());
    // An unmarked column makes no promise about its edges, and blocks set side by side would
    // naturally start at different places.
    if (!VLBlockColumn::isMarked(column) || layout == nullptr ||
        layout->direction() != QBoxLayout::TopToBottom) {
        return;
    }
    QList<std::pair<const QWidget*, int>> blocks;
    for (int index = 0; index < layout->count(); ++index) {
        const QWidget* block = layout->itemAt(index)->widget();
        // Spacers and nested layouts have no widget here and take no part in the comparison.
        if (block == nullptr || block->isWindow()) {
            continue;
        }
        if (const std::optional<int> edge = visibleLeftEdge(*block, column)) {
            blocks.append({block, *edge});
        }
    }
    // The edge most blocks start at (the leftmost among equals, and the
    // leftmost of all when no two agree) is the column's; a block a few
    // pixels off it missed it.
    std::optional<int> shared;
    qsizetype sharedBy = 0;
    for (const auto& [block, edge] : blocks) {
        const auto at = std::count_if(blocks.begin(), blocks.end(),
                                      [edge](const auto& other) { return other.second == edge; });
        // The second half settles ties. For edges 20 and 16, once each, 20 is taken first and 16
        // then replaces it; for 20, 20 and 16 the edge stays 20.
        if (at > sharedBy || (at == sharedBy && shared && edge < *shared)) {
            shared = edge;
            sharedBy = at;
        }
    }
    // A lone block has nothing to line up with. This also protects the reads of `*shared` below,
    // which is unset when there are no blocks and set as soon as there is one.
    if (blocks.size() < 2) {
        return;
    }
    for (const auto& [block, edge] : blocks) {
        const int off = std::abs(edge - *shared);
        // With a shared edge of 16, a block at 17 passes, those at 20 and 40 are reported (4 and
        // 24 px off), and one at 41 counts as placed apart.
        if (off > tolerance && off <= nearMiss) {
            findings.append(QStringLiteral("%1 starts at %2 px, %3 px off the left edge (%4 px) "
                                           "of the other blocks of %5")
                                .arg(describe(*block))
                                .arg(edge)
                                .arg(off)
                                .arg(*shared)
                                .arg(describe(column)));
        }
    }
}

void LayoutAudit::auditScrolledEdges(const QWidget& window, QStringList& findings) {
    const QList<const QWidget*> widgets = window.findChildren<const QWidget*>();
    for (const auto* area : window.findChildren<const QScrollArea*>()) {
        const QScrollBar& bar = *area->verticalScrollBar();
        // Equal ends of the range mean that the content fits, so nothing is cut off at either
        // edge.
        if (!isShown(*area) || area->window() != &window || bar.maximum() <= bar.minimum()) {
            continue;
        }
        // Content is cut at the top once scrolled down, at the bottom while
        // more lies below.
        const QRect cut = boundsIn(*area->viewport(), window);
        const bool cutAtTop = bar.value() > bar.minimum();
        const bool cutAtBottom = bar.value() < bar.maximum();
        for (const QWidget* widget : widgets) {
            // Text inside the area is part of what scrolls, so only text outside it can sit too
            // close to its edge.
            if (!isShown(*widget) || widget->window() != &window || area->isAncestorOf(widget) ||
                !showsText(*widget)) {
                continue;
            }
            const QRect text = boundsIn(*widget, window);
            // Text wholly to the left or right of the viewport does not lie above or below the
            // content.
            if (text.right() < cut.left() || text.left() > cut.right()) {
                continue;
            }
            // QRect's bottom() is the last row inside the rectangle, hence the + 1. Text at y 10
            // with a height of 20 ends at row 29; with the viewport starting at 34 the gap is 4.
            const int above = cut.top() - (text.bottom() + 1);
            const int below = text.top() - (cut.bottom() + 1);
            const auto tooClose = [](int gap) {
                // A negative gap means the text is not on that side of the viewport, or overlaps
                // it. Gaps of 0 to 7 are too close and 8 is enough.
                return gap >= 0 && gap < clearanceFromScrolledEdge;
            };
            // An edge counts only while content is cut there, so the result depends on the scroll
            // position at the call: scrolled to the top, text just above the area is fine.
            const std::optional<int> clearance = cutAtTop && tooClose(above) ? above
                                                 : cutAtBottom && tooClose(below)
                                                     ? below
                                                     : std::optional<int>();
            if (clearance) {
                findings.append(QStringLiteral("%1 sits %2 px from the edge where %3 cuts its "
                                               "scrolled content off")
                                    .arg(describe(*widget))
                                    .arg(*clearance)
                                    .arg(describe(*area)));
            }
        }
    }
}

QString LayoutAudit::describe(const QWidget& widget) {
    QStringList path;
    // Takes the widget and up to three ancestors, outermost first, as in "page/card/row/QLabel".
    // The class name stands in where no object name is set.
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
    // Line breaks and runs of blanks become single spaces, which keeps the quoted text on one
    // line. Text of 41 characters is cut to 40 and an ellipsis.
    text = text.simplified();
    if (text.size() > 40) {
        text = text.left(40) + QChar(0x2026);
    }
    QString described =
        path.join(u'/') + (text.isEmpty() ? QString() : QStringLiteral(" \"%1\"").arg(text));
    // With DANTREL_LAYOUT_AUDIT_TRACE set, each finding also lists the sizes
    // of the widgets around it, which tells which ancestor squeezes it.
    if (qEnvironmentVariableIsSet("DANTREL_LAYOUT_AUDIT_TRACE")) {
        // Unlike the path above, this goes all the way up to the topmost parent.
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
