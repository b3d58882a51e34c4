/*
 * Shows the per-application mode rules as rows and writes each edit to the mode manager, without
 * holding a copy of the rules. Changes come back through signals: a changed rule map or mode list
 * runs rebuildRules(), which replaces the rows from appMappings(), and a changed switch setting
 * runs followPerAppMode(). Names and icons come from appMetaCache_, filled by warmCacheEntries();
 * until then a row shows a name derived from the identifier and a placeholder icon. buildSection()
 * has to run before the first rebuildRules(), since it creates the layout the rows go into.
 */
#include "PerAppModeSettingsView.h"

#include "ApplicationIcon.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/Motion/VLTransition.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLInteractiveButton.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLRadius.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsSmallButton.h"
#include "VelmoraCore/Contracts/Apps/ApplicationIdentity.h"
#include "VelmoraCore/Enhancement/Modes/ModeManager.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Apps/DesktopEntryLookup.h"
#include "VelmoraCore/System/Apps/RunningAppCatalog.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

constexpr int iconSide = 24;
constexpr int modePickerWidth = 150;

// The Unicode scalar values of a text's canonical composition: names are
// ordered by these alone, so every capital A to Z comes before a to z.
QList<uint> scalarOrderKey(const QString& name) {
    // Composing first makes an accented letter compare alike whether it is stored as one character
    // or as letter plus mark. UCS-4 keeps characters beyond U+FFFF in scalar order: U+1F600 sorts
    // after U+FF21, while its UTF-16 surrogate 0xD83D would sort before it.
    return name.normalized(QString::NormalizationForm_C).toUcs4();
}

QPixmap roundedIcon(const QIcon& icon, qreal devicePixelRatio) {
    // Sized in device pixels but painted in logical ones: at a ratio of 2 the pixmap is 48 by 48,
    // and once the ratio is set the painter still works in 24 by 24.
    QPixmap rounded(QSize(iconSide, iconSide) * devicePixelRatio);
    rounded.setDevicePixelRatio(devicePixelRatio);
    // A new pixmap starts with undefined contents, which would otherwise show in the corners
    // outside the clip.
    rounded.fill(Qt::transparent);
    QPainter painter(&rounded);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath clip;
    clip.addRoundedRect(QRectF(0, 0, iconSide, iconSide), VLRadius::smallTile, VLRadius::smallTile);
    painter.setClipPath(clip);
    icon.paint(&painter, QRect(0, 0, iconSide, iconSide));
    return rounded;
}

} // namespace

PerAppModeSettingsView::PerAppModeSettingsView(ModeManager& modeManager,
                                               std::shared_ptr<UserDefaultsStore> defaults,
                                               RunningAppPickerView::Loader pickerLoader,
                                               ContinuousClock& clock, QWidget* parent)
    : QWidget(parent)
    , modeManager_(modeManager)
    , defaults_(std::move(defaults))
    , pickerLoader_(std::move(pickerLoader))
    , clock_(clock) {
    setObjectName(QStringLiteral("perAppModeSettings"));
    buildSection();
    rebuildRules();

    connect(&modeManager_, &ModeManager::appModeMapChanged, this,
            &PerAppModeSettingsView::rebuildRules);
    connect(&modeManager_, &ModeManager::modesChanged, this, &PerAppModeSettingsView::rebuildRules);
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        // The toggle only writes the setting. The group opens and closes from here, so a change
        // made elsewhere has the same effect.
        if (key == AppPreferencesKeys::perAppModeEnabled) {
            followPerAppMode();
        }
    });
}

PerAppModeSettingsView::~PerAppModeSettingsView() {
    // The picker is a child of the window, not of this view, and its callbacks capture this view,
    // so it must not outlive it. The pointer is null if the picker has already been deleted.
    if (appPicker_) {
        delete appPicker_.data();
    }
}

void PerAppModeSettingsView::buildSection() {
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    auto* section = new SSection(
        clock_, QStringLiteral("Per-App Modes"),
        QStringLiteral("Automatically switch modes when dictating in specific apps. The global "
                       "mode is used for any app without a specific assignment."),
        this);
    column->addWidget(section);

    const SettingsBinding<bool> binding{[this] { return perAppMode(); },
                                        [this](const bool& on) {
                                            defaults_->setBoolean(
                                                AppPreferencesKeys::perAppModeEnabled, on);
                                        }};
    toggle_ = new SToggle(
        QStringLiteral("Enable per-app mode switching"),
        QStringLiteral("Automatically use a different dictation mode when recording in specific "
                       "apps"),
        binding);
    toggle_->setObjectName(QStringLiteral("perAppModeToggle"));
    section->addWidget(new SRow(toggle_, nullptr, clock_));
    section->addWidget(buildRulesGroup());
}

QWidget* PerAppModeSettingsView::buildRulesGroup() {
    rulesGroup_ = new QWidget;
    rulesGroup_->setObjectName(QStringLiteral("perAppModeRules"));
    auto* group = new QVBoxLayout(rulesGroup_);
    group->setContentsMargins(0, 0, 0, 0);
    group->setSpacing(0);
    group->addWidget(new SDivider);
    // The rows get a container of their own so that rebuildRules() can empty rulesLayout_ without
    // touching the divider above or the "Add App" line below.
    auto* rules = new QWidget(rulesGroup_);
    rulesLayout_ = new QVBoxLayout(rules);
    rulesLayout_->setContentsMargins(0, 0, 0, 0);
    rulesLayout_->setSpacing(0);
    group->addWidget(rules);

    QPushButton* add = makeSettingsSmallButton(
        QStringLiteral("Add App"), QStringLiteral("Choose an app to assign a specific mode"),
        "perAppModeAddButton");
    add->setIcon(SymbolIcon::icon(QStringLiteral("plus"), VLColor::textPrimary(), VLTypeSize::tag));
    auto* addLine = new QHBoxLayout;
    addLine->setContentsMargins(0, 0, 0, 0);
    addLine->addWidget(add);
    addLine->addStretch(1);
    group->addWidget(new SRow(addLine, nullptr, clock_));
    connect(add, &QPushButton::clicked, this, &PerAppModeSettingsView::showAppPicker);

    // Starts from the current setting; later changes arrive through followPerAppMode().
    rulesVisibility_ =
        new VLAnimatedVisibility(*rulesGroup_, VLTransition::opacity(), perAppMode(), clock_);
    return rulesGroup_;
}

QWidget* PerAppModeSettingsView::buildEmptyState() {
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::xxSmall);
    for (const QString& text : {QStringLiteral("No app-specific modes configured yet."),
                                QStringLiteral("Add an app below to assign it a specific mode.")}) {
        auto* line = new VLLabel(text, VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
        line->setAlignment(Qt::AlignHCenter);
        lines->addWidget(line);
    }
    auto* row = new SRow(lines, nullptr, clock_);
    row->setObjectName(QStringLiteral("perAppModeEmptyState"));
    return row;
}

QWidget* PerAppModeSettingsView::buildRuleRow(const AppMapping& mapping) {
    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::medium);

    auto* icon = new QLabel;
    icon->setObjectName(QStringLiteral("perAppModeIcon"));
    icon->setFixedSize(iconSide, iconSide);
    icon->setAlignment(Qt::AlignCenter);
    const QIcon appIcon = cachedIcon(mapping.bundleId);
    if (!appIcon.isNull()) {
        icon->setPixmap(roundedIcon(appIcon, devicePixelRatioF()));
        icon->setProperty("placeholder", false);
    } else {
        icon->setPixmap(
            SymbolIcon::pixmap(QStringLiteral("app"), VLColor::textTertiary(), VLTypeSize::title));
        icon->setProperty("placeholder", true);
    }
    line->addWidget(icon);

    auto* name = new QLabel;
    name->setObjectName(QStringLiteral("perAppModeName"));
    name->setFont(VLFont::font(VLTypeSize::body));
    QPalette colors = name->palette();
    colors.setColor(QPalette::WindowText, VLColor::textPrimary());
    name->setPalette(colors);
    const QString fullName = cachedName(mapping.bundleId);
    // Cut to 260 pixels as measured with the label's own font, so the font has to be set first.
    // The full name stays available in the tooltip and the property.
    name->setText(QFontMetrics(name->font()).elidedText(fullName, Qt::ElideRight, 260));
    name->setToolTip(fullName);
    name->setProperty("fullName", fullName);
    line->addWidget(name, 1);

    auto* modes = new QComboBox;
    modes->setObjectName(QStringLiteral("perAppModePicker"));
    modes->setFixedWidth(modePickerWidth);
    for (const TranscriptionMode& mode : modeManager_.modes()) {
        modes->addItem(mode.name, mode.id);
    }
    // appMappings() leaves out rules whose mode is gone, so a mapping taken from it has an entry
    // here. For an unknown mode findData() would give -1 and the box would show no choice.
    modes->setCurrentIndex(modes->findData(mapping.modeId));
    line->addWidget(modes);

    auto* remove = new VLInteractiveButton(nullptr, clock_);
    remove->setObjectName(QStringLiteral("perAppModeRemoveButton"));
    remove->setIcon(
        SymbolIcon::icon(QStringLiteral("minus.circle"), VLColor::error(), VLTypeSize::title));
    remove->setFlat(true);
    remove->setAccessibleName(QStringLiteral("Remove app mapping"));
    remove->setToolTip(QStringLiteral("Remove this app's mode assignment"));
    VLPointerStyle::apply(*remove);
    line->addWidget(remove);

    auto* row = new SRow(line, nullptr, clock_);
    row->setObjectName(QStringLiteral("perAppModeRule"));
    row->setProperty("bundleId", mapping.bundleId);
    // The lambdas need a copy of their own: the mapping is an element of a list local to
    // rebuildRules(), gone by the time a signal arrives.
    const QString bundleId = mapping.bundleId;
    // The activated signal is sent for a choice by the user only, so the setCurrentIndex() call
    // above writes nothing back.
    connect(modes, &QComboBox::activated, this, [this, modes, bundleId](int index) {
        selectMode(bundleId, modes->itemData(index).toUuid());
    });
    connect(remove, &QPushButton::clicked, this, [this, bundleId] { removeRule(bundleId); });
    return row;
}

QList<PerAppModeSettingsView::AppMapping> PerAppModeSettingsView::appMappings() const {
    // Each rule is paired with its sort key, so the key is computed once per rule and not once per
    // comparison.
    QList<std::pair<QList<uint>, AppMapping>> shown;
    const QMap<QString, QUuid>& rules = modeManager_.appModeMap();
    for (auto rule = rules.cbegin(); rule != rules.cend(); ++rule) {
        const QList<TranscriptionMode>& modes = modeManager_.modes();
        const bool exists =
            std::any_of(modes.begin(), modes.end(),
                        [&](const TranscriptionMode& mode) { return mode.id == rule.value(); });
        if (exists) {
            shown.append({scalarOrderKey(cachedName(rule.key())), {rule.key(), rule.value()}});
        }
    }
    // Keys compare scalar by scalar: "Zed" starts with 90 and comes before "abacus", which starts
    // with 97. Rules with equal names keep the map's order, which is by identifier, so rows do not
    // swap places between rebuilds.
    std::stable_sort(shown.begin(), shown.end(),
                     [](const auto& left, const auto& right) { return left.first < right.first; });
    QList<AppMapping> ordered;
    for (auto& [key, mapping] : shown) {
        ordered.append(std::move(mapping));
    }
    return ordered;
}

QString PerAppModeSettingsView::cachedName(const QString& bundleId) const {
    if (const auto cached = appMetaCache_.constFind(bundleId); cached != appMetaCache_.constEnd()) {
        return cached->name;
    }
    return ApplicationIdentity::lastComponent(bundleId);
}

QIcon PerAppModeSettingsView::cachedIcon(const QString& bundleId) const {
    // For an unknown identifier value() returns a default entry, hence a null icon, and inserts
    // nothing.
    return appMetaCache_.value(bundleId).icon;
}

void PerAppModeSettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, for example when a minimised window is
    // restored, and starts no lookup.
    if (!event->spontaneous()) {
        warmCache();
    }
}

void PerAppModeSettingsView::warmCache() {
    warmCacheEntries(modeManager_.appModeMap().keys());
}

void PerAppModeSettingsView::warmCacheEntries(const QStringList& bundleIds) {
    QStringList missing;
    for (const QString& bundleId : bundleIds) {
        if (!appMetaCache_.contains(bundleId)) {
            missing.append(bundleId);
        }
    }
    // Also skips the rebuild below, as no cached name or icon has changed.
    if (missing.isEmpty()) {
        return;
    }
    DesktopEntryLookup entries;
    for (const QString& bundleId : missing) {
        const RunningAppRecord described = RunningAppCatalog::describe(bundleId, entries);
        QString name = described.name;
        name.remove(QStringLiteral(".app"));
        // Stored even when the icon is null, so the same application is not looked up again at
        // every show.
        appMetaCache_.insert(bundleId, {name, ApplicationIcon::icon(described.icon)});
    }
    // A new name can change a row's place as well as its text, so the rows are rebuilt rather than
    // updated in place.
    rebuildRules();
}

void PerAppModeSettingsView::rebuildRules() {
    // A row's own menu or button may be what changed the rules: the old
    // rows leave now and are deleted once their signals have returned.
    while (QLayoutItem* item = rulesLayout_->takeAt(0)) {
        // takeAt() hands over the layout item alone; deleting that does not delete the widget,
        // which is therefore detached and deleted separately.
        if (QWidget* row = item->widget()) {
            row->hide();
            row->setParent(nullptr);
            row->deleteLater();
        }
        delete item;
    }
    const QList<AppMapping> mappings = appMappings();
    // Rules that name deleted modes do not count, so the empty state can appear while the manager
    // still holds rules.
    if (mappings.isEmpty()) {
        rulesLayout_->addWidget(buildEmptyState());
    }
    for (qsizetype index = 0; index < mappings.size(); ++index) {
        // Dividers go between rows only: three rules get two.
        if (index > 0) {
            rulesLayout_->addWidget(new SDivider);
        }
        rulesLayout_->addWidget(buildRuleRow(mappings[index]));
    }
}

void PerAppModeSettingsView::showAppPicker() {
    // Another click while the picker is open does nothing. The QPointer also turns null when the
    // picker is closed by other means and deletes itself, so it can be opened again.
    if (appPicker_) {
        return;
    }
    QSet<QString> shown;
    // Built from the shown rules alone: an application whose rule names a deleted mode is not in
    // the set given to the picker.
    for (const AppMapping& mapping : appMappings()) {
        shown.insert(mapping.bundleId);
    }
    // The application list and the search text start empty; the picker fills its list through the
    // loader when it is shown.
    appPicker_ = new RunningAppPickerView(
        std::move(shown), [this](const QString& bundleId) { addRule(bundleId); },
        [this] { closeAppPicker(); }, {}, {}, window(), pickerLoader_);
    appPicker_->setAttribute(Qt::WA_DeleteOnClose);
    appPicker_->show();
}

void PerAppModeSettingsView::closeAppPicker() {
    if (appPicker_) {
        // With WA_DeleteOnClose the dialog is deleted later, not inside close(), so this can run
        // from the picker's own click handler. Clearing the pointer lets a new picker open before
        // the old one is gone.
        appPicker_->close();
        appPicker_ = nullptr;
    }
}

void PerAppModeSettingsView::addRule(const QString& bundleId) {
    // The rule must be in the manager first, because the rebuild at the end of warmCacheEntries()
    // reads the rules from there.
    modeManager_.setMode(modeManager_.activeMode(), bundleId);
    warmCacheEntries({bundleId});
    closeAppPicker();
}

void PerAppModeSettingsView::removeRule(const QString& bundleId) {
    modeManager_.setMode(std::nullopt, bundleId);
    // The cached entry goes too, so adding the application again looks up its name and icon
    // afresh.
    appMetaCache_.remove(bundleId);
    rebuildRules();
}

void PerAppModeSettingsView::selectMode(const QString& bundleId, const QUuid& modeId) {
    const QList<TranscriptionMode>& modes = modeManager_.modes();
    // The identifier was stored when the menu was built; if no current mode has it, nothing is
    // written.
    const auto mode =
        std::find_if(modes.begin(), modes.end(),
                     [&](const TranscriptionMode& candidate) { return candidate.id == modeId; });
    if (mode != modes.end()) {
        modeManager_.setMode(*mode, bundleId);
    }
}

bool PerAppModeSettingsView::perAppMode() const {
    return defaults_->boolean(AppPreferencesKeys::perAppModeEnabled);
}

void PerAppModeSettingsView::followPerAppMode() {
    // The change may not have come from the toggle, so the toggle is brought into line as well.
    toggle_->refresh();
    rulesVisibility_->setPresented(perAppMode(), VLAnimation::quick());
}

} // namespace velmora
