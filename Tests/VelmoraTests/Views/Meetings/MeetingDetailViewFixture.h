/*
 * Shows a MeetingDetailView inside a window of its own and swaps its outside effects for things a
 * test can read. Time comes from a manual clock and a fixed now, copied text lands in a string
 * list and tab navigation in a vector, while file and desktop actions stay the standard ones. A
 * test calls showView() first, because the lookups search the window it creates.
 */
#pragma once

#include "MeetingDetailTestSupport.h"
#include "Support/EventLoopWait.h"
#include "Support/ManualClock.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/NavigationEnvironment.h"
#include "Velmora/Views/Meetings/Detail/MeetingDetailView.h"
#include "VelmoraCore/Support/FileOperations.h"
#include "VelmoraTests/Design/ComponentTestSupport.h"

#include <QAbstractButton>
#include <QTemporaryDir>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <vector>

namespace velmora::test {

// A meeting detail in a window of its own that records where it navigates,
// with a manual clock, a recorded clipboard and a test folder for files.
class MeetingDetailViewFixture : public testing::Test {
protected:
    MeetingDetailView::Environment environment(QProcessEnvironment process = {}) {
        MeetingDetailView::Environment settings;
        settings.clock = &clock;
        settings.now = [] {
            return meetingNow;
        };
        settings.process = std::move(process);
        settings.fileOperations = FileOperations::standard();
        settings.desktop = DesktopActions::standard();
        settings.copyText = [this](const QString& text) {
            copied << text;
        };
        return settings;
    }

    MeetingDetailView& showView(MeetingDetailView::Environment settings, QSize size = {980, 1500}) {
        // Assigning a new window deletes the earlier one along with its child view, so pointers
        // taken before a second showView() dangle.
        window = std::make_unique<QWidget>();
        NavigationEnvironment::install(
            *window,
            NavigationEnvironment{[this](MainWindowTab tab) { navigated.push_back(tab); }, {}});
        auto* layout = new QVBoxLayout(window.get());
        layout->setContentsMargins(0, 0, 0, 0);
        view = new MeetingDetailView(std::move(settings), window.get());
        layout->addWidget(view);
        window->resize(size);
        window->show();
        dantrel::test::runEventLoopUntil([this] { return view->isVisible(); });
        return *view;
    }
    MeetingDetailView& showView() { return showView(environment()); }

    // The visible widget of that name, or none. Widgets added to a shown
    // window appear once the event loop has run.
    template <typename Widget>
    Widget* visible(const QString& name) const {
        QCoreApplication::processEvents();
        for (Widget* widget : window->findChildren<Widget*>(name)) {
            // isVisible() is also false when an ancestor is hidden, so a widget on a hidden page
            // counts as absent.
            if (widget->isVisible()) {
                return widget;
            }
        }
        return nullptr;
    }
    QString buttonText(const QString& name) const {
        const auto* button = visible<QAbstractButton>(name);
        return button != nullptr ? button->text() : QString();
    }
    void click(const QString& name) {
        auto* button = visible<QAbstractButton>(name);
        // A failed assertion leaves click() alone; the calling test runs on.
        ASSERT_NE(button, nullptr) << name.toStdString();
        button->click();
        QCoreApplication::processEvents();
    }
    QString path(const QString& name) const { return folder.filePath(name); }

    // Members are destroyed in reverse order, so the window goes before the clock, folder and
    // lists that its callbacks use.
    const DesignSystemScope design;
    dantrel::test::ManualClock clock;
    QTemporaryDir folder;
    QStringList copied;
    std::vector<MainWindowTab> navigated;
    std::unique_ptr<QWidget> window;
    // Owned by the window through Qt parenting.
    MeetingDetailView* view = nullptr;
};

} // namespace velmora::test
