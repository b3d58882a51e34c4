/*
 * Builds a panel of checkable cards from the built-in mode list and keeps the card of the active
 * mode drawn selected. A click on a card only hands its mode to the ModeManager; the highlight
 * follows when refresh() reads the active id back and passes it to each card. "Hide" likewise
 * writes one boolean to the defaults store and leaves the panel's visibility alone. Cards and
 * modes are matched by position, so both loops must walk the same list in the same order.
 */
#include "HomeModeGuide.h"

#include "HomeModeSymbol.h"
#include "HomeSymbolTile.h"
#include "Velmora/Design/VLCardGrid.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "VelmoraCore/Enhancement/Modes/BuiltInModes.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Presentation/Home/MainWindowHomePresentationSupport.h"

#include <QBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>

namespace velmora {

namespace {

constexpr int guideTileSide = 24;

// A built-in mode's guide card: a button holding its labels, drawn
// selected while its mode is the active one.
class GuideCard final : public QPushButton {
public:
    // The steps of this constructor depend on each other: the symbol must be known and the tile
    // and name must exist before setSelected(), and the loop over the children must come after the
    // last child is added.
    GuideCard(const TranscriptionMode& mode, QWidget* parent)
        : QPushButton(parent)
        , tile_(new HomeSymbolTile(guideTileSide, VLRadius::tag, VLTypeSize::headline, this))
        , name_(new VLLabel(mode.name, VLFont::font(VLTypeSize::callout, QFont::Medium),
                            VLColor::textPrimary(), this)) {
        setObjectName(QStringLiteral("modeGuideCard"));
        setCheckable(true);
        setAccessibleName(mode.name);
        // As wide as its column and as tall as its row, which is as tall as
        // its tallest card.
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Expanding);
        VLPointerStyle::apply(*this);
        // Resolved once and kept, because setSelected() sets the symbol again with each change of
        // colour.
        symbol_ = HomeModeSymbol::forIcon(mode.icon);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(VLSpacing::medium, VLSpacing::medium, VLSpacing::medium,
                                   VLSpacing::medium);
        layout->setSpacing(VLSpacing::small);
        auto* title = new QHBoxLayout;
        title->setSpacing(VLSpacing::small);
        title->addWidget(tile_);
        title->addWidget(name_, 1);
        layout->addLayout(title);
        auto* description = new VLTruncatedText(VLFont::font(VLTypeSize::caption),
                                                VLColor::textSecondary(), 2, this);
        description->setFullText(MainWindowHomePresentationSupport::modeGuideDescription(mode));
        layout->addWidget(description);
        // front() needs a non-empty list, so a mode without examples gets a card without the box.
        if (!mode.examples.isEmpty()) {
            layout->addWidget(exampleBox(mode.examples.front()));
        }
        // Takes up the spare height when a neighbour makes the row taller, so the content stays at
        // the top.
        layout->addStretch(1);
        // The labels, the tile and the example box cover most of the button. Letting the mouse
        // pass through them makes a press on the text count as a press on the card. findChildren()
        // searches recursively, so the labels inside the box are included; a child added after
        // this loop would not be.
        for (QWidget* child : findChildren<QWidget*>()) {
            child->setAttribute(Qt::WA_TransparentForMouseEvents);
        }
        setSelected(false);
    }

    // The button's checked state is the only record of the selection: paintEvent() reads it for
    // the fill and the border, while the tile and the name are recoloured here. Changing the check
    // without this method would leave those two in the old colours.
    void setSelected(bool selected) {
        setChecked(selected);
        tile_->setSymbol(symbol_, selected ? VLColor::primary() : VLColor::textSecondary());
        name_->setColor(selected ? VLColor::primary() : VLColor::textPrimary());
        update();
    }

protected:
    // Replaces the button's own painting altogether, without calling the base class, so the style
    // draws no frame, text or focus mark. Whatever the card should show besides its child widgets
    // has to be drawn here.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const bool selected = isChecked();
        QPainterPath shape;
        // The pen is 1 wide and centred on the path, so the half-pixel inset keeps the stroke
        // inside the widget. For a width of 200 the outline runs from 0.5 to 199.5 and the stroke
        // covers 0 to 200.
        shape.addRoundedRect(QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5), VLRadius::tile,
                             VLRadius::tile);
        painter.fillPath(shape, selected ? VLColor::withOpacity(VLColor::primary(), 0.05)
                                         : VLColor::withOpacity(VLColor::surface(), 0.5));
        painter.strokePath(shape,
                           QPen(selected ? VLColor::withOpacity(VLColor::primary(), 0.25)
                                         : VLColor::withOpacity(VLColor::surfaceRaised(), 0.5),
                                1));
    }

private:
    // The box is a child of the card from the start, which is how the constructor's loop over the
    // children finds it and its labels. Both lines are elided, so a long example is shortened and
    // not wrapped.
    QWidget* exampleBox(const ModeExample& example) {
        auto* box = new QWidget(this);
        box->setObjectName(QStringLiteral("modeExample"));
        box->setAutoFillBackground(true);
        QPalette fill = box->palette();
        fill.setColor(QPalette::Window, VLColor::withOpacity(VLColor::surface(), 0.5));
        box->setPalette(fill);
        auto* layout = new QVBoxLayout(box);
        layout->setContentsMargins(VLSpacing::small, VLSpacing::small, VLSpacing::small,
                                   VLSpacing::small);
        layout->setSpacing(VLSpacing::xxSmall);
        QFont struck = VLFont::font(VLTypeSize::caption);
        struck.setStrikeOut(true);
        auto* input = new VLLabel(example.input, struck, VLColor::textTertiary(), box);
        input->setObjectName(QStringLiteral("exampleInput"));
        input->setElided(true);
        auto* output =
            new VLLabel(example.output, VLFont::font(VLTypeSize::caption), VLColor::primary(), box);
        output->setObjectName(QStringLiteral("exampleOutput"));
        output->setElided(true);
        layout->addWidget(input);
        layout->addWidget(output);
        return box;
    }

    HomeSymbolTile* tile_;
    VLLabel* name_;
    QString symbol_;
};

} // namespace

// The manager is kept by reference and must outlive this widget; the defaults store is shared. The
// parameter is moved from in the initializer list, so the body has to use defaults_.
HomeModeGuide::HomeModeGuide(ModeManager& modes, std::shared_ptr<UserDefaultsStore> defaults,
                             ContinuousClock& clock, QWidget* parent)
    : VLCard(CardElevation::standard, parent, clock)
    , modes_(modes)
    , defaults_(std::move(defaults))
    , hide_(new QPushButton(QStringLiteral("Hide"), this)) {
    setObjectName(QStringLiteral("modeGuide"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(VLSpacing::xxLarge, VLSpacing::xxLarge, VLSpacing::xxLarge,
                               VLSpacing::xxLarge);
    layout->setSpacing(VLSpacing::medium);
    auto* header = new QHBoxLayout;
    header->addWidget(new VLLabel(QStringLiteral("How Modes Work"),
                                  VLFont::font(VLTypeSize::callout, QFont::Medium),
                                  VLColor::textPrimary(), this));
    header->addStretch(1);
    hide_->setObjectName(QStringLiteral("hideModeGuideButton"));
    hide_->setFlat(true);
    hide_->setFont(VLFont::font(VLTypeSize::caption));
    hide_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: none; }")
                             .arg(VLColor::textTertiary().name()));
    hide_->setToolTip(QStringLiteral("Hide mode guide"));
    VLPointerStyle::apply(*hide_);
    header->addWidget(hide_);
    layout->addLayout(header);

    // As many cards to a row as the card's width allows; the others wrap
    // to the next rows, so none is cut at the card's right edge.
    auto* grid = new VLCardGrid(guideCardWidth + VLSpacing::medium * 2, VLSpacing::medium, this);
    grid->setObjectName(QStringLiteral("modeGuideGrid"));
    // Each connection below captures its mode by value, so the handler doesn't depend on the loop
    // variable.
    for (const TranscriptionMode& mode : BuiltInModes::allBuiltIn()) {
        auto* card = new GuideCard(mode, grid);
        cards_.append(card);
        grid->addCard(card);
        // The alignment haptic of other platforms has no counterpart here.
        connect(card, &QPushButton::clicked, this, [this, mode] { modes_.setActiveMode(mode); });
    }
    layout->addWidget(grid);

    connect(hide_, &QPushButton::clicked, this,
            [this] { defaults_->setBoolean(AppPreferencesKeys::modeGuideCollapsed, true); });
    // Needs cards_ filled; it gives the cards their first real selection, as each was built
    // unselected.
    refresh();
}

bool HomeModeGuide::isCollapsed() const {
    return defaults_->boolean(AppPreferencesKeys::modeGuideCollapsed);
}

// Writes every card, not just the newly active one, which clears the previous selection and any
// check that a click toggled. When the active id belongs to no built-in mode, no card ends up
// selected.
void HomeModeGuide::refresh() {
    const QUuid active = modes_.activeModeId();
    const QList<TranscriptionMode>& builtIn = BuiltInModes::allBuiltIn();
    for (qsizetype index = 0; index < cards_.size(); ++index) {
        // The cast holds because the constructor appends nothing but GuideCard objects; the list
        // is typed as QPushButton since GuideCard is local to this source file.
        static_cast<GuideCard*>(cards_[index])->setSelected(builtIn[index].id == active);
    }
}

} // namespace velmora
