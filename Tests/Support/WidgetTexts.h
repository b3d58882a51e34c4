#pragma once

#include "LinuxTextCheck.h"

#include <QAbstractButton>
#include <QAction>
#include <QComboBox>
#include <QLabel>
#include <QList>
#include <QMetaProperty>
#include <QString>
#include <QStringList>
#include <QTabBar>
#include <QWidget>

#include <gtest/gtest.h>

namespace dantrel::test {

// One text a widget shows or reads out, and where it comes from.
struct WidgetText {
    // "ClassName#objectName > ClassName#objectName ... .property".
    QString source;
    QString text;
};

// Where widget sits below root, by class and object name.
inline QString widgetPath(const QWidget& root, const QWidget& widget) {
    QStringList names;
    for (const QWidget* at = &widget; at != nullptr; at = at->parentWidget()) {
        QString name = QString::fromLatin1(at->metaObject()->className());
        if (!at->objectName().isEmpty()) {
            name += u'#' + at->objectName();
        }
        names.prepend(name);
        if (at == &root) {
            break;
        }
    }
    return names.join(QStringLiteral(" > "));
}

// Every text root and the widgets inside it can show or read out: labels,
// button and window texts, titles, placeholders, tooltips, accessible names
// and descriptions, combo-box items, tab texts and action texts. Hidden
// widgets count too, since a state change can show them.
inline QList<WidgetText> widgetTexts(QWidget& root) {
    static const char* const properties[] = {
        "text",      "title",     "placeholderText", "windowTitle",           "toolTip",
        "statusTip", "whatsThis", "accessibleName",  "accessibleDescription",
    };
    QList<QWidget*> widgets{&root};
    widgets += root.findChildren<QWidget*>();
    QList<WidgetText> texts;
    auto add = [&texts](const QString& source, const QString& text) {
        if (!text.isEmpty()) {
            texts.append({source, text});
        }
    };
    for (QWidget* widget : widgets) {
        const QString path = widgetPath(root, *widget);
        const QMetaObject* meta = widget->metaObject();
        for (const char* property : properties) {
            const int index = meta->indexOfProperty(property);
            if (index < 0) {
                continue;
            }
            const QVariant value = meta->property(index).read(widget);
            if (value.typeId() == QMetaType::QString) {
                add(path + u'.' + QString::fromLatin1(property), value.toString());
            }
        }
        if (const auto* combo = qobject_cast<QComboBox*>(widget)) {
            for (int item = 0; item < combo->count(); ++item) {
                add(path + QStringLiteral(".item[%1]").arg(item), combo->itemText(item));
            }
        }
        if (const auto* tabs = qobject_cast<QTabBar*>(widget)) {
            for (int tab = 0; tab < tabs->count(); ++tab) {
                add(path + QStringLiteral(".tab[%1]").arg(tab), tabs->tabText(tab));
                add(path + QStringLiteral(".tabToolTip[%1]").arg(tab), tabs->tabToolTip(tab));
            }
        }
        for (const QAction* action : widget->actions()) {
            add(path + QStringLiteral(".action"), action->text());
            add(path + QStringLiteral(".actionToolTip"), action->toolTip());
        }
    }
    return texts;
}

// A failure, naming the picture and the widget, for each text of root that
// speaks of the original platform or says "1 items". Every view test that
// saves a picture runs it, so the texts a person would see there are
// checked.
inline void expectLinuxTexts(QWidget& root, const QString& pictureName) {
    for (const WidgetText& text : widgetTexts(root)) {
        const QList<LinuxTextProblem> problems = linuxTextProblems(text.text);
        if (!problems.isEmpty()) {
            ADD_FAILURE() << pictureName.toStdString() << ": " << text.source.toStdString()
                          << " shows \"" << text.text.toStdString()
                          << "\": " << describe(problems).toStdString();
        }
    }
}

} // namespace dantrel::test
