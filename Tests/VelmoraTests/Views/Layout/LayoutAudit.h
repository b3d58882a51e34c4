#pragma once

#include <QString>
#include <QStringList>

class QWidget;

namespace velmora::test {

// Looks over every visible widget of a window as a reader would and lists
// what reads as broken: a button, label or chip cut short of its text
// (narrower or lower than its size hint while the text does not end in an
// ellipsis), a widget that spills out of the widget it sits in, two widgets
// of one layout drawn over each other, a scroll area inside another that
// scrolls the same way, a row whose scroll area hides its end past the
// right edge, and the blocks of a column marked as sharing one left edge
// (VLBlockColumn: a page's heading, search field and chips) that start a
// few pixels apart, and text outside a scroll area that sits right at the
// edge where the area cuts its scrolled content off (within 8 px), which
// reads as drawn over that content.
// Each finding names the widget by its path of object names and classes,
// and what it shows.
class LayoutAudit {
public:
    static QStringList findings(const QWidget& window);
    // What reads as broken about where the window stands on its screen: a
    // frame (title bar included) that reaches past the screen's free area,
    // which cuts off what lies beyond.
    static QStringList screenFindings(const QWidget& window);

private:
    static void auditText(const QWidget& widget, QStringList& findings);
    static void auditBounds(const QWidget& widget, QStringList& findings);
    static void auditOverlaps(const QWidget& parent, QStringList& findings);
    static void auditNestedScrolling(const QWidget& widget, QStringList& findings);
    static void auditSidewaysCut(const QWidget& widget, QStringList& findings);
    static void auditLeftEdges(const QWidget& column, QStringList& findings);
    static void auditScrolledEdges(const QWidget& window, QStringList& findings);
    static QString describe(const QWidget& widget);
};

} // namespace velmora::test
