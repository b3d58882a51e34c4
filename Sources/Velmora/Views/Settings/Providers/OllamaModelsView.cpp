/*
 * Builds the panel once and then keeps it in step with the manager and the preference store. User
 * input goes outwards, as a stored address or a call for a new listing; what is shown comes back
 * through the signals wired in connectSignals, where the refresh methods read the current state
 * again. The model rows are the only widgets made and removed later, by reconcileRows, which keeps
 * them keyed by model name. The widgets must exist before a refresh method runs, since these use
 * the member pointers unchecked.
 */
#include "OllamaModelsView.h"

#include "OllamaConnectionBadge.h"
#include "OllamaInstalledModelRow.h"
#include "OllamaModelRowFrame.h"
#include "OllamaPopularModelRow.h"
#include "Velmora/Design/Motion/VLAnimatedVisibility.h"
#include "Velmora/Design/Motion/VLAnimation.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSectionHeader.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/RecordingPill/RecordingPillSpinner.h"
#include "Velmora/Views/RecordingPill/RecordingPillStateDot.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/AIProviderRuntimeConfiguration.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaPopularCatalog.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include <algorithm>

namespace velmora {
namespace {

constexpr int addressFieldMaximumWidth = 20 * VLSpacing::medium;
constexpr int offlineSymbolSize = VLSpacing::xxLarge;
constexpr int refreshSymbolSize = VLTypeSize::caption;

QLabel* textLabel(const QString& objectName, const QString& text, const QFont& font,
                  const QColor& color, QWidget* parent) {
    auto* label = new VLLabel(text, font, color, parent);
    label->setObjectName(objectName);
    return label;
}

QWidget* sectionHeader(const QString& objectName, const QString& title, QWidget* parent) {
    auto* header = new VLSectionHeader(title, parent);
    header->setObjectName(objectName);
    // More room above than below, inset like the rows.
    header->setContentsMargins(OllamaModelRowFrame::horizontalPadding, VLSpacing::medium,
                               OllamaModelRowFrame::horizontalPadding, VLSpacing::xSmall);
    return header;
}

// Brings the rows of `layout` in line with `items`, in their order: a row
// whose name is still listed stays (and keeps its hover and dialog state),
// rows for new names are made, rows for names gone leave.
template <typename Row, typename Item, typename Make, typename Update>
void reconcileRows(std::map<QString, Row*>& rows, QVBoxLayout& layout, const QList<Item>& items,
                   Make make, Update update) {
    // Rows found in the new listing move from rows to kept, so what is left in rows after the loop
    // is exactly what has to go. With rows a, b, c and items c, a: c is taken out and put at 0, a
    // at 1, and b remains to be deleted.
    std::map<QString, Row*> kept;
    int index = 0;
    for (const Item& item : items) {
        // One row per name: a name listed twice keeps its first place, and the later entry is
        // dropped without using up an index.
        if (kept.contains(item.name)) {
            continue;
        }
        Row* row = nullptr;
        if (const auto found = rows.find(item.name); found != rows.end()) {
            row = found->second;
            rows.erase(found);
            update(*row, item);
            layout.removeWidget(row);
        } else {
            row = make(item);
        }
        layout.insertWidget(index++, row);
        row->show();
        kept.emplace(item.name, row);
    }
    for (const auto& [name, row] : rows) {
        layout.removeWidget(row);
        // Hidden at once because deleteLater waits for the event loop. The delay also keeps a row
        // alive when the listing changed from inside one of its own slots.
        row->hide();
        row->deleteLater();
    }
    rows = std::move(kept);
}

} // namespace

// Widgets come first, then one pass of refreshes to take over the state the manager and the store
// already have, and the signals last, so no handler meets a half-built panel. The rows are filled
// before refreshHeader because that ends in refreshSelection, which walks them. The content is set
// without a fade; no listing is started here, that waits for the first show.
OllamaModelsView::OllamaModelsView(OllamaModelManager& manager,
                                   std::shared_ptr<UserDefaultsStore> defaults,
                                   ContinuousClock& clock, QWidget* parent)
    : QWidget(parent), manager_(manager), defaults_(std::move(defaults)), clock_(clock) {
    setObjectName(QStringLiteral("ollamaModelsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(buildHeader());
    auto* divider = new SDivider(this);
    divider->setObjectName(QStringLiteral("ollamaDivider"));
    layout->addWidget(divider);
    layout->addWidget(buildContent(), 1);

    refreshAddressField();
    refreshInstalledRows();
    refreshPopularRows();
    refreshHeader();
    refreshContent(false);
    connectSignals();
}

OllamaModelsView::~OllamaModelsView() = default;

QWidget* OllamaModelsView::buildHeader() {
    auto* header = new QWidget(this);
    header->setObjectName(QStringLiteral("ollamaHeader"));
    auto* layout = new QVBoxLayout(header);
    layout->setContentsMargins(
        OllamaModelRowFrame::horizontalPadding, OllamaModelRowFrame::verticalPadding,
        OllamaModelRowFrame::horizontalPadding, OllamaModelRowFrame::verticalPadding);
    layout->setSpacing(VLSpacing::small);

    auto* titleRow = new QHBoxLayout;
    titleRow->addWidget(textLabel(QStringLiteral("ollamaTitle"), QStringLiteral("Ollama Models"),
                                  VLFont::font(VLTypeSize::body, QFont::Medium),
                                  VLColor::textPrimary(), header));
    titleRow->addStretch(1);
    badge_ = new OllamaConnectionBadge(header);
    titleRow->addWidget(badge_);
    layout->addLayout(titleRow);

    auto* addressRow = new QHBoxLayout;
    addressRow->setSpacing(VLSpacing::small);
    address_ = new QLineEdit(header);
    address_->setObjectName(QStringLiteral("ollamaAddressField"));
    address_->setFont(VLFont::font(VLTypeSize::caption));
    address_->setPlaceholderText(AIProviderRuntimeConfiguration::defaultOllamaBaseURL);
    address_->setMaximumWidth(addressFieldMaximumWidth);
    addressRow->addWidget(address_, 1);

    refreshButton_ = new QPushButton(header);
    refreshButton_->setObjectName(QStringLiteral("refreshButton"));
    // In a dialog a push button is auto-default, and Enter in the address field would then press
    // this one.
    refreshButton_->setAutoDefault(false);
    refreshButton_->setIcon(SymbolIcon::icon(QStringLiteral("arrow.clockwise"),
                                             VLColor::textPrimary(), refreshSymbolSize));
    refreshButton_->setIconSize(QSize(refreshSymbolSize, refreshSymbolSize));
    refreshButton_->setProperty("symbolName", QStringLiteral("arrow.clockwise"));
    refreshButton_->setToolTip(QStringLiteral("Refresh Ollama models list"));
    refreshButton_->setAccessibleName(QStringLiteral("Refresh Ollama models list"));
    VLStyleSheet::applyBorderedButton(*refreshButton_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*refreshButton_);
    // The spinner takes the arrow's place while a check runs.
    auto* spinnerLayout = new QHBoxLayout(refreshButton_);
    spinnerLayout->setContentsMargins(0, 0, 0, 0);
    // The scale is the caption size over the title size. The cast forces a fractional result: 10
    // over 20 in whole numbers would be 0, not 0.5.
    spinner_ = new RecordingPillSpinner(static_cast<double>(refreshSymbolSize) / VLTypeSize::title,
                                        VLColor::textSecondary(), clock_, refreshButton_);
    spinner_->setObjectName(QStringLiteral("refreshSpinner"));
    spinnerLayout->addWidget(spinner_, 0, Qt::AlignCenter);
    addressRow->addWidget(refreshButton_);
    addressRow->addStretch(0);
    layout->addLayout(addressRow);

    selectedRow_ = new QWidget(header);
    selectedRow_->setObjectName(QStringLiteral("selectedModelRow"));
    auto* selectedLayout = new QHBoxLayout(selectedRow_);
    selectedLayout->setContentsMargins(0, 0, 0, 0);
    selectedLayout->setSpacing(VLSpacing::xSmall);
    selectedLayout->addWidget(new RecordingPillStateDot(VLColor::primary(), selectedRow_));
    selectedName_ = new VLLabel(QString(), VLFont::font(VLTypeSize::caption),
                                VLColor::textSecondary(), selectedRow_);
    selectedName_->setObjectName(QStringLiteral("selectedModelName"));
    selectedName_->setElided(true);
    selectedLayout->addWidget(selectedName_, 1);
    layout->addWidget(selectedRow_);
    return header;
}

QWidget* OllamaModelsView::buildOfflineView() {
    auto* offline = new QWidget(this);
    offline->setObjectName(QStringLiteral("ollamaOfflineView"));
    auto* layout = new QVBoxLayout(offline);
    layout->setContentsMargins(VLSpacing::xLarge, VLSpacing::xLarge, VLSpacing::xLarge,
                               VLSpacing::xLarge);
    layout->setSpacing(VLSpacing::medium);
    // Centred by stretches rather than by the layout's alignment, which would
    // shrink the column to its preferred width and cut the wrapped hints.
    layout->addStretch(1);

    auto* symbol = new QLabel(offline);
    symbol->setObjectName(QStringLiteral("offlineSymbol"));
    symbol->setProperty("symbolName", QStringLiteral("exclamationmark.triangle"));
    symbol->setPixmap(SymbolIcon::pixmap(QStringLiteral("exclamationmark.triangle"),
                                         VLColor::warning(), offlineSymbolSize,
                                         devicePixelRatioF()));
    symbol->setAccessibleName(QString());
    symbol->setAlignment(Qt::AlignCenter);
    layout->addWidget(symbol, 0, Qt::AlignHCenter);

    layout->addWidget(
        textLabel(QStringLiteral("offlineTitle"), QStringLiteral("Ollama Not Running"),
                  VLFont::font(VLTypeSize::body, QFont::Medium), VLColor::textPrimary(), offline),
        0, Qt::AlignHCenter);

    auto* hints = new QVBoxLayout;
    hints->setSpacing(VLSpacing::xxSmall);
    const QString hintTexts[] = {
        notRunningHint,
        QStringLiteral("If Ollama isn't installed, download it from ollama.com."),
    };
    // Read with the same index as hintTexts, so both arrays and the loop bound of 2 must change
    // together.
    const QColor hintColors[] = {VLColor::textSecondary(), VLColor::textTertiary()};
    for (int index = 0; index < 2; ++index) {
        auto* hint = new QLabel(hintTexts[index], offline);
        hint->setObjectName(QStringLiteral("offlineHint%1").arg(index + 1));
        hint->setFont(VLFont::font(VLTypeSize::caption));
        QPalette palette = hint->palette();
        palette.setColor(QPalette::WindowText, hintColors[index]);
        hint->setPalette(palette);
        hint->setAlignment(Qt::AlignCenter);
        hint->setWordWrap(true);
        hints->addWidget(hint);
    }
    layout->addLayout(hints);

    auto* retry = new QPushButton(QStringLiteral("Retry Connection"), offline);
    retry->setObjectName(QStringLiteral("retryConnectionButton"));
    retry->setAutoDefault(false);
    retry->setToolTip(QStringLiteral("Try connecting to Ollama again"));
    VLStyleSheet::applyProminentButton(*retry, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*retry);
    connect(retry, &QPushButton::clicked, this, &OllamaModelsView::startRefresh);
    layout->addWidget(retry, 0, Qt::AlignHCenter);
    layout->addStretch(1);
    return offline;
}

QWidget* OllamaModelsView::buildModelList() {
    auto* list = new QWidget(this);
    list->setObjectName(QStringLiteral("ollamaModelList"));
    auto* layout = new QVBoxLayout(list);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(VLSpacing::hairline);
    installedHeader_ =
        sectionHeader(QStringLiteral("installedHeader"), QStringLiteral("Installed"), list);
    layout->addWidget(installedHeader_);
    // The rows get a nested layout of their own, so reconcileRows can count from 0 without regard
    // to the header above or the second section below.
    installedRowsLayout_ = new QVBoxLayout;
    installedRowsLayout_->setSpacing(VLSpacing::hairline);
    layout->addLayout(installedRowsLayout_);
    popularHeader_ =
        sectionHeader(QStringLiteral("popularHeader"), QStringLiteral("Popular Models"), list);
    layout->addWidget(popularHeader_);
    popularRowsLayout_ = new QVBoxLayout;
    popularRowsLayout_->setSpacing(VLSpacing::hairline);
    layout->addLayout(popularRowsLayout_);
    layout->addStretch(1);
    return list;
}

QWidget* OllamaModelsView::buildContent() {
    // Both views share one place; each fades in and out of it.
    auto* content = new QWidget(this);
    content->setObjectName(QStringLiteral("ollamaContent"));
    auto* layout = new QGridLayout(content);
    layout->setContentsMargins(0, 0, 0, 0);
    QWidget* const offline = buildOfflineView();
    QWidget* const list = buildModelList();
    layout->addWidget(list, 0, 0);
    layout->addWidget(offline, 0, 0);
    offlineVisibility_ = new VLAnimatedVisibility(*offline, VLTransition::opacity(), false, clock_);
    listVisibility_ = new VLAnimatedVisibility(*list, VLTransition::opacity(), false, clock_);
    return content;
}

void OllamaModelsView::connectSignals() {
    // textEdited fires for the user's typing but not for setText, so an address loaded by
    // refreshAddressField is not written back to the store.
    connect(address_, &QLineEdit::textEdited, this, [this](const QString& text) {
        defaults_->setString(AppPreferencesKeys::ollamaBaseURL, text);
    });
    connect(refreshButton_, &QPushButton::clicked, this, &OllamaModelsView::startRefresh);
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        if (key == AppPreferencesKeys::ollamaBaseURL) {
            refreshAddressField();
        } else if (key == AppPreferencesKeys::ollamaSelectedModel) {
            refreshSelection();
        }
    });
    // A changed listing touches both sections: a model that is now installed gains a row above and
    // leaves the suggestions, and the header's chosen name depends on the listing as well.
    connect(&manager_, &OllamaModelManager::localModelsChanged, this, [this] {
        refreshInstalledRows();
        refreshPopularRows();
        refreshHeader();
    });
    // A change of connection swaps the two views with a fade, while the start or end of a check
    // below swaps them at once.
    connect(&manager_, &OllamaModelManager::isConnectedChanged, this, [this] {
        refreshHeader();
        refreshContent(true);
    });
    // Retrying while offline makes showsOfflineView false as soon as the check begins, so the
    // lists replace the offline view; if the check ends without a connection, the offline view
    // returns. While connected, a check changes nothing in the content.
    connect(&manager_, &OllamaModelManager::isCheckingChanged, this, [this] {
        refreshHeader();
        refreshContent(false);
    });
    connect(&manager_, &OllamaModelManager::pullProgressChanged, this,
            &OllamaModelsView::refreshDownloadControls);
    connect(&manager_, &OllamaModelManager::pullErrorChanged, this,
            &OllamaModelsView::refreshDownloadControls);
}

bool OllamaModelsView::showsOfflineView() const {
    // Not connected but checking counts as online here, so the lists, perhaps empty, stand in
    // until the check ends.
    return !manager_.isConnected() && !manager_.isChecking();
}

void OllamaModelsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window is
    // restored; only a show by the program itself starts a listing.
    if (!event->spontaneous()) {
        startRefresh();
    }
}

// Common to the show event, the header button and the retry button. It returns without a result:
// the outcome reaches the panel through the manager's signals, which run the refresh methods.
void OllamaModelsView::startRefresh() {
    // The manager finishes the check whatever becomes of the panel.
    const QCoro::Task<> refreshing = manager_.refreshModels();
}

void OllamaModelsView::refreshHeader() {
    badge_->setConnected(manager_.isConnected());
    const bool checking = manager_.isChecking();
    refreshButton_->setEnabled(!checking);
    // The spinner lies inside the button, over the icon; an empty icon keeps the arrow from
    // showing through behind it.
    refreshButton_->setIcon(checking ? QIcon()
                                     : SymbolIcon::icon(QStringLiteral("arrow.clockwise"),
                                                        VLColor::textPrimary(), refreshSymbolSize));
    spinner_->setVisible(checking);
    refreshSelection();
}

void OllamaModelsView::refreshAddressField() {
    const QString stored = AIProviderRuntimeConfiguration::rawOllamaBaseURL(*defaults_);
    // setText moves the cursor to the end even when the text is the same. Without this test,
    // typing in the middle of the address could throw the cursor to the end at each keystroke.
    if (address_->text() != stored) {
        address_->setText(stored);
    }
}

void OllamaModelsView::refreshContent(bool animated) {
    // One flag drives both wrappers with opposite values, so exactly one view is meant to be seen;
    // during a fade the two overlap.
    const bool offline = showsOfflineView();
    if (animated) {
        offlineVisibility_->setPresented(offline, VLAnimation::quick());
        listVisibility_->setPresented(!offline, VLAnimation::quick());
    } else {
        offlineVisibility_->setPresentedImmediately(offline);
        listVisibility_->setPresentedImmediately(!offline);
    }
}

void OllamaModelsView::refreshInstalledRows() {
    const QList<OllamaModel>& models = manager_.localModels();
    reconcileRows(
        installedRows_, *installedRowsLayout_, models,
        [this](const OllamaModel& model) {
            // The panel is the parent only until the row is inserted: the layout then moves it
            // under the list widget that owns the layout.
            auto* row = new OllamaInstalledModelRow(model, manager_, clock_, this);
            // Refreshes all installed rows and not just the sender, since the row chosen before
            // must lose its check mark.
            connect(row, &OllamaInstalledModelRow::selectionChanged, this,
                    &OllamaModelsView::refreshSelection);
            return row;
        },
        [](OllamaInstalledModelRow& row, const OllamaModel& model) { row.setModel(model); });
    installedHeader_->setVisible(!models.isEmpty());
}

void OllamaModelsView::refreshPopularRows() {
    // A copy, as the filter below removes entries. Catalogue order decides the positions: with a,
    // b, c and b installed the rows are a, c, and b returns between them once it is deleted.
    QList<OllamaPopularModel> suggestions = OllamaPopularCatalog::models();
    suggestions.removeIf(
        [this](const OllamaPopularModel& model) { return manager_.isInstalled(model.name); });
    reconcileRows(
        popularRows_, *popularRowsLayout_, suggestions,
        [this](const OllamaPopularModel& model) {
            // A surviving row keeps the record it was made with; the update step below only brings
            // its download control up to date.
            return new OllamaPopularModelRow(model, manager_, clock_, this);
        },
        [](OllamaPopularModelRow& row, const OllamaPopularModel&) { row.refreshControl(); });
    popularHeader_->setVisible(!suggestions.isEmpty());
}

void OllamaModelsView::refreshSelection() {
    const QString selection = manager_.selectedModelName();
    const QList<OllamaModel>& models = manager_.localModels();
    // The stored choice may name a model that is not in the listing, for instance before the first
    // listing arrives or after a deletion. The search then ends at end(), the line is hidden, and
    // the name is cleared without touching the iterator.
    const auto selected = std::find_if(models.begin(), models.end(), [&](const OllamaModel& model) {
        return model.name == selection;
    });
    selectedRow_->setVisible(selected != models.end());
    selectedName_->setText(selected != models.end() ? selected->name : QString());
    for (const auto& [name, row] : installedRows_) {
        row->refreshSelection();
    }
}

// Updates the rows that are there but makes or removes none; a finished download moves between
// sections only when the listing changes.
void OllamaModelsView::refreshDownloadControls() {
    for (const auto& [name, row] : popularRows_) {
        row->refreshControl();
    }
}

} // namespace velmora
