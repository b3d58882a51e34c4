/*
 * Builds the About page as one column and carries out its actions through the services and
 * callbacks of its Environment. The constructor resolves these first, putting defaults in place of
 * an empty clock function, bundle or save panel, and then the build methods create the sections
 * from them. The diagnostics switch is bound to the settings store and refreshed when its key
 * changes. An export fixes the snapshot's JSON, asks for a place to save it and shows the outcome
 * beside the button. Links go out through openURL_.
 */
#include "AboutSettingsView.h"

#include "AboutAccountSection.h"
#include "SupportSnapshotExport.h"
#include "Velmora/Design/SymbolIcon.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLIconTile.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLStyleSheet.h"
#include "Velmora/Design/VLTruncatedText.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Services/Desktop/DesktopActions.h"
#include "Velmora/Views/Environment/ViewServices.h"
#include "Velmora/Views/Settings/PreferenceBinding.h"
#include "Velmora/Views/Settings/SDivider.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "VelmoraCore/Account/AccountManager.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/System/Diagnostics/DiagnosticsStore.h"

#include <QHBoxLayout>
#include <QJsonValue>
#include <QLabel>
#include <QLinearGradient>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

#include <utility>

namespace velmora {

namespace {

// The gap between the page's sections; each section lays out its own inside.
constexpr int pageSpacing = 24;
// The identity mark: a tinted circle under the product symbol, drawn a
// little larger than the circle.
constexpr int identityCircleSide = 54;
// Also the side of the whole mark. The circle is centred in it, so with 56 and 54 it starts 1
// pixel in from each edge.
constexpr int identitySymbolSide = 56;
// The technology rows' symbol frame.
constexpr int featureSymbolFrame = VLSpacing::xLarge;
// The most lines the export status may take beside its button.
constexpr int statusLineLimit = 2;

// The product symbol in a gradient from the brand colour to the accent,
// over a circle of the brand colour at low opacity.
class IdentityMark : public QWidget {
public:
    IdentityMark() {
        setObjectName(QStringLiteral("aboutIdentityMark"));
        setFixedSize(identitySymbolSide, identitySymbolSide);
        // The mark is decoration and carries no name of its own; the product's name stands as text
        // beside it.
        setAccessibleName(QString());
    }

protected:
    void paintEvent(QPaintEvent* /*event*/) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QRectF circle((width() - identityCircleSide) / 2.0,
                            (height() - identityCircleSide) / 2.0, identityCircleSide,
                            identityCircleSide);
        painter.setPen(Qt::NoPen);
        painter.setBrush(VLColor::withOpacity(VLColor::primary(), VLIconTile::fillOpacity));
        painter.drawEllipse(circle);

        const qreal ratio = devicePixelRatioF();
        // White is only a placeholder: the gradient replaces the colour, and just the symbol's
        // opacity is kept.
        QPixmap symbol = SymbolIcon::pixmap(QStringLiteral("waveform.circle.fill"), Qt::white,
                                            identitySymbolSide, ratio);
        // The ratio is set before the painter below opens, so that it works in logical units: at a
        // ratio of 2, the 56 by 56 fill covers 112 by 112 device pixels. Set later, the same fill
        // would cover only a quarter of them.
        symbol.setDevicePixelRatio(ratio);
        QPainter tint(&symbol);
        // SourceIn keeps the gradient only where the pixmap already has opacity, which cuts it to
        // the symbol's shape. With the default mode the fill would paint a full square.
        tint.setCompositionMode(QPainter::CompositionMode_SourceIn);
        QLinearGradient gradient(QPointF(0, 0), QPointF(identitySymbolSide, identitySymbolSide));
        gradient.setColorAt(0, VLColor::primary());
        gradient.setColorAt(1, VLColor::accent());
        tint.fillRect(QRectF(0, 0, identitySymbolSide, identitySymbolSide), gradient);
        // The painter has to let go of the pixmap before the pixmap is drawn on the widget.
        tint.end();
        painter.drawPixmap(QRect(0, 0, identitySymbolSide, identitySymbolSide), symbol);
    }
};

// Stands in for Environment::now when that is empty.
QDateTime currentLocalTime() {
    return QDateTime::currentDateTime();
}

} // namespace

// Members are initialised in the order the header declares them, and each field moved out of
// environment is tested before its move and not read again. The fallback save panel passes the
// request's file name, filter and suffix on to openSaveFilePanel() with an empty title. The build
// methods run in the body because they read bundle_, clock_ and the other members.
AboutSettingsView::AboutSettingsView(Environment environment, QWidget* parent)
    : QWidget(parent)
    , defaults_(requiredService(std::move(environment.defaults), "defaults"))
    , diagnostics_(requiredService(environment.diagnostics, "diagnostics"))
    , accountManager_(requiredService(environment.accountManager, "accountManager"))
    , bundle_(environment.bundle ? *environment.bundle : UpdateBundle::main())
    , now_(environment.now ? std::move(environment.now) : currentLocalTime)
    , presentSavePanel_(environment.presentSavePanel
                            ? std::move(environment.presentSavePanel)
                            : [](QWidget& parent, const ExportSaveRequest& request,
                                 std::function<void(std::optional<std::filesystem::path>)>
                                     completion) {
                                  openSaveFilePanel(parent,
                                                    {.objectName = QStringLiteral(
                                                         "supportSnapshotSavePanel"),
                                                     .title = QString(),
                                                     .fileName = request.fileName,
                                                     .nameFilter = request.nameFilter,
                                                     .defaultSuffix = request.defaultSuffix},
                                                    std::move(completion));
                              })
    , openURL_(requiredAction(std::move(environment.openURL), "browser"))
    , channel_(environment.channel)
    , clock_(requiredService(environment.clock, "clock")) {
    setObjectName(QStringLiteral("aboutSettingsView"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(pageSpacing);
    column->addWidget(buildIdentityHeader());
    // Kept as a member only so that accountSection() can hand it out; the section follows the
    // account manager by itself.
    account_ = new AboutAccountSection(accountManager_, channel_, clock_);
    column->addWidget(account_);
    column->addWidget(buildTechnologySection());
    column->addWidget(buildDiagnosticsSection());
    column->addWidget(buildLinks());

    // Connected after buildDiagnosticsSection(), which sets diagnosticsToggle_. This keeps the
    // switch right when the preference is changed elsewhere, and the test of the key ignores all
    // other settings.
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        if (key == AppPreferencesKeys::diagnosticsCollectionEnabled) {
            diagnosticsToggle_->refresh();
        }
    });
}

// An empty version would leave a lone "v" in the page's header; with the fallback it reads
// "v0.0.0".
QString AboutSettingsView::applicationVersion(const UpdateBundle& bundle) {
    const QString version = bundle.version();
    return version.isEmpty() ? QStringLiteral("0.0.0") : version;
}

// Used for both the header and the exported snapshot, so the two name the same version; the "v" is
// added in the header only.
QString AboutSettingsView::applicationVersion() const {
    return applicationVersion(bundle_);
}

QWidget* AboutSettingsView::buildIdentityHeader() {
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("aboutIdentityHeader"));
    auto* row = new QHBoxLayout(header);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::large);
    row->addWidget(new IdentityMark, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(VLSpacing::xxSmall);
    auto* name =
        new VLLabel(AppBranding::displayName,
                    VLFont::font(VLTypeSize::title, QFont::DemiBold, VLFont::Design::rounded),
                    VLColor::textPrimary());
    name->setObjectName(QStringLiteral("aboutDisplayName"));
    auto* version =
        new VLLabel(QStringLiteral("v") + applicationVersion(),
                    VLFont::font(VLTypeSize::caption, QFont::Medium, VLFont::Design::monospaced),
                    VLColor::textTertiary());
    version->setObjectName(QStringLiteral("aboutVersion"));
    auto* tagline = new VLLabel(QStringLiteral("Privacy-first voice transcription for Linux"),
                                VLFont::font(VLTypeSize::body), VLColor::textSecondary());
    tagline->setObjectName(QStringLiteral("aboutTagline"));
    lines->addWidget(name);
    lines->addWidget(version);
    lines->addWidget(tagline);
    // The stretch gives the text lines all the width the mark leaves over.
    row->addLayout(lines, 1);
    return header;
}

// Builds one line with symbol and label on the left and detail on the right, wrapped in an SRow.
// The object name goes on the inner content widget, not on the returned row, so a search by that
// name finds the content. The name is read as Latin-1.
QWidget* AboutSettingsView::aboutFeatureRow(const QString& icon, const QString& label,
                                            const QString& detail, const char* objectName) {
    auto* content = new QWidget;
    content->setObjectName(QString::fromLatin1(objectName));
    auto* row = new QHBoxLayout(content);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::medium);
    auto* symbol = new QLabel;
    symbol->setObjectName(QStringLiteral("featureSymbol"));
    // Keeps the symbol's name readable on the label, which otherwise holds only the drawn pixmap.
    symbol->setProperty("symbol", icon);
    QPixmap drawn =
        SymbolIcon::pixmap(icon, VLColor::primary(), VLTypeSize::body, devicePixelRatioF());
    // Tells the label that the pixmap's pixels are device pixels; otherwise the symbol would show
    // enlarged on a high-density screen.
    drawn.setDevicePixelRatio(devicePixelRatioF());
    symbol->setPixmap(drawn);
    // A fixed square frame makes the labels of all the rows start at the same place, whatever the
    // width of their symbols.
    symbol->setFixedSize(featureSymbolFrame, featureSymbolFrame);
    symbol->setAlignment(Qt::AlignCenter);
    symbol->setAccessibleName(QString());
    row->addWidget(symbol);
    auto* labelText = new VLLabel(label, VLFont::font(VLTypeSize::body), VLColor::textSecondary());
    labelText->setObjectName(QStringLiteral("featureLabel"));
    row->addWidget(labelText);
    row->addStretch(1);
    auto* detailText =
        new VLLabel(detail, VLFont::font(VLTypeSize::caption), VLColor::textTertiary());
    detailText->setObjectName(QStringLiteral("featureDetail"));
    // Only the detail may be shortened; the label is not set to elide.
    detailText->setElided(true);
    row->addWidget(detailText, 0, Qt::AlignVCenter);
    return new SRow(content, nullptr, clock_);
}

QWidget* AboutSettingsView::buildTechnologySection() {
    auto* section = new SSection(clock_, QStringLiteral("Technology"));
    section->setObjectName(QStringLiteral("aboutTechnologySection"));
    // Linux has no platform recognizer: whisper.cpp does all local work.
    section->addWidget(aboutFeatureRow(QStringLiteral("cpu"), QStringLiteral("Local transcription"),
                                       QStringLiteral("whisper.cpp"), "localTranscriptionRow"));
    section->addWidget(new SDivider);
    section->addWidget(aboutFeatureRow(QStringLiteral("cloud"),
                                       QStringLiteral("Cloud transcription"),
                                       cloudTranscriptionProviders, "cloudTranscriptionRow"));
    section->addWidget(new SDivider);
    section->addWidget(aboutFeatureRow(QStringLiteral("brain"), QStringLiteral("AI enhancement"),
                                       enhancementProviders, "aiEnhancementRow"));
    return section;
}

// Sets the three pointers used later: diagnosticsToggle_ by the settings signal, exportButton_ by
// its accessor and exportStatusLabel_ by setExportStatus(). It therefore has to run before any of
// them is used.
QWidget* AboutSettingsView::buildDiagnosticsSection() {
    auto* section = new SSection(clock_, QStringLiteral("Diagnostics"));
    section->setObjectName(QStringLiteral("aboutDiagnosticsSection"));
    diagnosticsToggle_ = new SToggle(
        QStringLiteral("Keep local diagnostics counters"),
        QStringLiteral("Off by default. When enabled, ") + AppBranding::displayName +
            QStringLiteral(" stores local counts for starts, failures, onboarding, and learned "
                           "corrections so support exports are more useful."),
        PreferenceBinding::boolean(defaults_, AppPreferencesKeys::diagnosticsCollectionEnabled,
                                   false));
    diagnosticsToggle_->setObjectName(QStringLiteral("diagnosticsCollectionToggle"));
    section->addWidget(new SRow(diagnosticsToggle_, nullptr, clock_));
    section->addWidget(new SDivider);

    auto* line = new QHBoxLayout;
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(VLSpacing::small);
    exportButton_ = new QPushButton(QStringLiteral("Export Support Snapshot"));
    exportButton_->setObjectName(QStringLiteral("exportSupportSnapshotButton"));
    exportButton_->setFont(VLFont::font(VLTypeSize::caption));
    exportButton_->setAutoDefault(false);
    VLStyleSheet::applyProminentButton(*exportButton_, VLStyleSheet::ControlSize::small);
    VLPointerStyle::apply(*exportButton_);
    // The click does not depend on the switch above: a snapshot can be exported while the counters
    // are off.
    connect(exportButton_, &QPushButton::clicked, this, [this] { exportSupportSnapshot(); });
    line->addWidget(exportButton_, 0, Qt::AlignLeft | Qt::AlignVCenter);
    exportStatusLabel_ = new VLTruncatedText(VLFont::font(VLTypeSize::caption),
                                             VLColor::textTertiary(), statusLineLimit);
    exportStatusLabel_->setObjectName(QStringLiteral("exportStatus"));
    // Stays hidden until the first export has an outcome, so that no empty line of text stands
    // beside the button.
    exportStatusLabel_->setVisible(false);
    line->addWidget(exportStatusLabel_, 1, Qt::AlignVCenter);
    section->addWidget(new SRow(line, nullptr, clock_));
    return section;
}

// Makes a flat button that looks like a link. The URL is copied into the click handler and also
// set as the "url" property; changing the property later does not change what a click opens. The
// handler runs openURL_ through this view, and the connection ends with it.
QPushButton* AboutSettingsView::link(const QString& text, const QString& symbol, const QUrl& url,
                                     const QString& help, const QString& accessibleName,
                                     const char* objectName) {
    auto* button = new QPushButton(text);
    button->setObjectName(QString::fromLatin1(objectName));
    button->setFlat(true);
    button->setFont(VLFont::font(VLTypeSize::caption));
    button->setIcon(SymbolIcon::icon(symbol, VLColor::primary(), VLTypeSize::caption));
    button->setToolTip(help);
    button->setAccessibleName(accessibleName);
    button->setAutoDefault(false);
    button->setProperty("url", url);
    VLPointerStyle::apply(*button);
    connect(button, &QPushButton::clicked, this, [this, url] { openURL_(url); });
    return button;
}

QWidget* AboutSettingsView::buildLinks() {
    auto* links = new QWidget;
    links->setObjectName(QStringLiteral("aboutLinks"));
    auto* row = new QHBoxLayout(links);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(VLSpacing::xLarge);
    // One sentence serves as both the tooltip and the accessible name, since "Website" alone does
    // not say whose site it is.
    const QString visit =
        QStringLiteral("Visit ") + AppBranding::displayName + QStringLiteral(" on the web");
    row->addWidget(link(QStringLiteral("Website"), QStringLiteral("globe"),
                        AppBranding::websiteURL(), visit, visit, "websiteLink"));
    // Strict parsing rejects malformed text that tolerant parsing would try to mend. If it is
    // rejected, the link gets the local root folder, so this button always carries a valid URL.
    QUrl project(whisperCppProjectURL, QUrl::StrictMode);
    if (!project.isValid()) {
        project = QUrl::fromLocalFile(QStringLiteral("/"));
    }
    row->addWidget(link(QStringLiteral("whisper.cpp"), QStringLiteral("cpu"), project,
                        QStringLiteral("The speech recognition engine powering local "
                                       "transcription"),
                        QStringLiteral("View whisper.cpp speech recognition engine on GitHub"),
                        "whisperCppLink"));
    // Takes up the spare width and keeps the links together on the left.
    row->addStretch(1);
    return links;
}

// The snapshot is taken before the panel opens, so the file shows the state at the click however
// long the user takes to choose a place. The JSON is copied into the completion and needs no
// further access to diagnostics_.
void AboutSettingsView::exportSupportSnapshot() {
    const QByteArray json =
        DiagnosticsStore::makeSnapshotJSON(diagnostics_.snapshot(applicationVersion()));
    // The completion may run after the page is gone. The pointer is then null and the completion
    // ends there, with nothing written and no status set.
    QPointer<AboutSettingsView> self(this);
    presentSavePanel_(*this, SupportSnapshotExport::request(now_()),
                      [self, json](std::optional<std::filesystem::path> target) {
                          if (!self) {
                              return;
                          }
                          // No target means the panel was cancelled, which counts as an outcome
                          // too: its text replaces the status of an earlier export. With a target,
                          // the text shown is whatever write() returns.
                          self->setExportStatus(target ? SupportSnapshotExport::write(json, *target)
                                                       : SupportSnapshotExport::cancelledStatus);
                      });
}

// The single place where the status changes, keeping the stored text and the label equal.
// exportStatus_ is empty until the first call, and after it the label is not hidden again; each
// later outcome replaces the one before.
void AboutSettingsView::setExportStatus(const QString& status) {
    exportStatus_ = status;
    exportStatusLabel_->setFullText(status);
    exportStatusLabel_->setVisible(true);
}

} // namespace velmora
