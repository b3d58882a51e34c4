/*
 * Shows a heading over a wrapping row of pills, one for each entry of capabilityItems(). A pill
 * fixes its size once from its title, then paints its capsule, symbol, title and checkmark by
 * hand. The painting offsets add up to the measured width, so sizeHint and paintEvent have to
 * change together.
 */
#include "HomeCapabilitiesStrip.h"

#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Meetings/FlowLayout.h"

#include <QBoxLayout>
#include <QFontMetrics>
#include <QPainter>
#include <QPainterPath>

namespace velmora {

namespace {

// One capability: its symbol, its title and a checkmark in a capsule.
class CapabilityPill final : public QWidget {
public:
    // The parameter is moved from in the initializer list, so the body reads item_ only.
    CapabilityPill(HomeCapabilitiesStrip::Item item, QWidget* parent)
        : QWidget(parent), item_(std::move(item)) {
        setObjectName(QStringLiteral("capabilityPill"));
        setToolTip(item_.title + QStringLiteral(" is available"));
        // The title is painted rather than held by a child label, so assistive tools depend on
        // this name.
        setAccessibleName(item_.title + QStringLiteral(", available"));
        setFixedSize(sizeHint());
    }

    // The width is two outer margins, two symbols, two gaps and the title. If medium were 12,
    // caption 11, xSmall 4 and the title 60 wide, it would be 24 + 22 + 8 + 60 = 114. The height
    // takes the taller of text and symbol, so neither is cut off.
    QSize sizeHint() const override {
        const QFontMetrics metrics(titleFont());
        return {VLSpacing::medium * 2 + VLTypeSize::caption * 2 + VLSpacing::xSmall * 2 +
                    metrics.horizontalAdvance(item_.title),
                VLSpacing::small * 2 + std::max(metrics.height(), int{VLTypeSize::caption})};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        // A pen one wide is centred on its path, so the half-pixel inset keeps the whole stroke
        // inside the widget: at a width of 114 the path runs from 0.5 to 113.5 and the stroke from
        // 0 to 114.
        const QRectF bounds = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
        QPainterPath capsule;
        capsule.addRoundedRect(bounds, VLRadius::capsule(bounds), VLRadius::capsule(bounds));
        painter.fillPath(capsule, VLColor::surfaceElevated());
        QPainterPath outline;
        outline.addRoundedRect(bounds, VLRadius::panel, VLRadius::panel);
        painter.strokePath(outline, QPen(VLColor::surfaceRaised(), 1));

        const int symbol = VLTypeSize::caption;
        const double middle = bounds.center().y();
        // x is the left edge of the next part. With the numbers used for sizeHint, the symbol
        // starts at 12, the title at 27 and the checkmark at 91, which ends at 102 and leaves the
        // right margin of 12.
        double x = VLSpacing::medium;
        painter.drawPixmap(
            QPointF(x, middle - symbol / 2.0),
            SymbolIcon::pixmap(item_.icon, VLColor::primary(), symbol, devicePixelRatioF()));
        x += symbol + VLSpacing::xSmall;
        const QFontMetrics metrics(titleFont());
        painter.setFont(titleFont());
        painter.setPen(VLColor::textPrimary());
        painter.drawText(QRectF(x, 0, metrics.horizontalAdvance(item_.title), height()),
                         Qt::AlignLeft | Qt::AlignVCenter, item_.title);
        x += metrics.horizontalAdvance(item_.title) + VLSpacing::xSmall;
        painter.drawPixmap(QPointF(x, middle - symbol / 2.0),
                           SymbolIcon::pixmap(QStringLiteral("checkmark.circle.fill"),
                                              VLColor::success(), symbol, devicePixelRatioF()));
    }

private:
    // Measuring and painting both take the font from here; with different fonts the title could
    // outgrow its fixed width.
    static QFont titleFont() { return VLFont::font(VLTypeSize::body); }

    const HomeCapabilitiesStrip::Item item_;
};

} // namespace

// The list is built on the first call and lives until the program ends, so the returned reference
// stays valid.
const QList<HomeCapabilitiesStrip::Item>& HomeCapabilitiesStrip::capabilityItems() {
    static const QList<Item> items{
        {QStringLiteral("AI Enhancement"), QStringLiteral("wand.and.stars")},
        {QStringLiteral("Meetings"), QStringLiteral("person.2.wave.2")},
        {QStringLiteral("Custom Modes"), QStringLiteral("slider.horizontal.3")},
        {QStringLiteral("BYO-key Cloud"), QStringLiteral("cloud")},
        {QStringLiteral("Export"), QStringLiteral("square.and.arrow.up")},
    };
    return items;
}

HomeCapabilitiesStrip::HomeCapabilitiesStrip(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("capabilitiesStrip"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::small);
    layout->addWidget(
        new VLLabel(QStringLiteral("What you can do"),
                    VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary(), this));
    // The pills wrap to further lines rather than run past the edge.
    auto* row = new QWidget(this);
    row->setObjectName(QStringLiteral("capabilityPills"));
    auto* pills = new FlowLayout(VLSpacing::small, row);
    for (const Item& item : capabilityItems()) {
        auto* pill = new CapabilityPill(item, row);
        // pills_ does not own the pills; they are children of row and are deleted with it. The
        // order follows capabilityItems(), so an index means the same entry in both lists.
        pills_.append(pill);
        pills->addWidget(pill);
    }
    layout->addWidget(row);
}

} // namespace velmora
