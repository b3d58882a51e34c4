/*
 * Builds a centred column of a symbol above a bold title, all in the constructor, with nothing to
 * update afterwards.
 */
#include "WorkspacePlaceholderView.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"

#include <QLabel>
#include <QVBoxLayout>

namespace velmora {
namespace {

constexpr int symbolSize = 40;

} // namespace

WorkspacePlaceholderView::WorkspacePlaceholderView(const QString& title, const QString& symbol,
                                                   QWidget* parent)
    : QWidget(parent), title_(title) {
    setObjectName(QStringLiteral("workspacePlaceholder"));
    // Puts the title on the widget itself, so assistive technology can announce the whole
    // placeholder by it.
    setAccessibleName(title);
    auto* layout = new QVBoxLayout(this);
    layout->setSpacing(VLSpacing::medium);
    // This stretch and the equal one after the heading share the spare height, which keeps symbol
    // and title in the vertical middle.
    layout->addStretch();

    auto* icon = new QLabel(this);
    // Drawn for the device pixel ratio the widget reports at construction.
    icon->setPixmap(
        SymbolIcon::pixmap(symbol, VLColor::textTertiary(), symbolSize, devicePixelRatioF()));
    icon->setAlignment(Qt::AlignCenter);
    layout->addWidget(icon);

    auto* heading = new VLLabel(title, VLFont::font(VLTypeSize::largeTitle, QFont::Bold),
                                VLColor::textPrimary(), this);
    heading->setObjectName(QStringLiteral("workspaceTitle"));
    heading->setAlignment(Qt::AlignCenter);
    layout->addWidget(heading);
    layout->addStretch();
}

} // namespace velmora
