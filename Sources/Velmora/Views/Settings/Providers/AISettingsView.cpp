/*
 * Builds the page for setting up providers, with one group of sections for enhancement and one for
 * cloud dictation; the stored surface choice decides which is visible. Preferences run in a
 * circle: a control writes to the store, and the store's valueChanged signal refreshes what shows
 * the value. Keys go from an edit into an in-memory map and on to keyStore_, whose answer sets the
 * refused or saved mark. Loading brings keys back when the page is shown and must leave alone what
 * was typed meanwhile. Connection tests run one at a time in a coroutine that can outlive the
 * page.
 */
#include "AISettingsView.h"

#include "AIProviderKeySection.h"
#include "CloudDictationKeySection.h"
#include "OllamaModelsView.h"
#include "ProviderKeyField.h"
#include "ProviderKeyStore.h"
#include "ProviderTestIndicator.h"
#include "Velmora/Design/VLColor.h"
#include "Velmora/Design/VLFont.h"
#include "Velmora/Design/VLLabel.h"
#include "Velmora/Design/VLPointerStyle.h"
#include "Velmora/Design/VLSpacing.h"
#include "Velmora/Design/VLTypeSize.h"
#include "Velmora/Views/Settings/SRow.h"
#include "Velmora/Views/Settings/SSection.h"
#include "Velmora/Views/Settings/SToggle.h"
#include "Velmora/Views/Settings/SettingsMenuRow.h"
#include "Velmora/Views/Settings/SettingsSegmentedRow.h"
#include "VelmoraCore/AppProfile/AppBranding.h"
#include "VelmoraCore/Engines/Cloud/APIKeyManager.h"
#include "VelmoraCore/Enhancement/Presentation/AIContextPrivacyDisclosure.h"
#include "VelmoraCore/Preferences/AppPreferences.h"
#include "VelmoraCore/Preferences/AppPreferencesDefaults.h"
#include "VelmoraCore/Preferences/AppPreferencesKeys.h"
#include "VelmoraCore/Preferences/UserDefaultsStore.h"
#include "VelmoraCore/Providers/CloudProviderConsent.h"
#include "VelmoraCore/Providers/LocalModelServer/OllamaModelManager.h"
#include "VelmoraCore/Providers/ProviderHTTPTransport.h"

#include <QComboBox>
#include <QShowEvent>
#include <QVBoxLayout>

#include <utility>

namespace velmora {
namespace {

constexpr int stackSpacing = VLSpacing::xLarge;

using ContentType = CloudProviderConsent::ContentType;

QVBoxLayout* stack(QWidget* owner) {
    auto* layout = new QVBoxLayout(owner);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(stackSpacing);
    return layout;
}

template <typename Key>
QString entry(const std::map<Key, QString>& texts, Key key) {
    // Looks the key up with find because operator[] would add an entry. A missing entry reads as a
    // null QString, which compares equal to an empty one, so "never set" and "empty" count as the
    // same text.
    const auto found = texts.find(key);
    return found == texts.end() ? QString() : found->second;
}

} // namespace

AISettingsView::AISettingsView(Services services, QWidget* parent)
    : QWidget(parent)
    , keys_(services.keys)
    , defaults_(std::move(services.defaults))
    , connectionTest_(std::move(services.connectionTest))
    , ollama_(services.ollama)
    , clock_(services.clock)
    , keyStore_(std::make_unique<ProviderKeyStore>(keys_)) {
    setObjectName(QStringLiteral("aiSettingsView"));
    QVBoxLayout* const column = stack(this);
    column->addWidget(buildSurfacePicker());
    column->addWidget(buildEnhancementSections());
    column->addWidget(buildCloudDictationSections());
    column->addStretch(1);

    // The refreshes write to widgets the build methods have just created, so they cannot run
    // earlier. They bring the page to the stored state before any signal is connected.
    refreshSurface();
    refreshDefaultProvider();
    refreshTesting();
    refreshMarks();
    refreshKeyringNotice();
    connectSignals();
}

// The keyring queue goes first: it finishes the writes asked for while the
// sections its answers would update still exist, and its answers are dropped.
AISettingsView::~AISettingsView() {
    keyStore_.reset();
}

SSection* AISettingsView::buildSurfacePicker() {
    // The subtitle given here is a starting text; refreshSurface puts in the one for the stored
    // surface before the constructor ends.
    surfacePicker_ = new SSection(clock_, QStringLiteral("Provider Setup"),
                                  subtitle(ProviderSettingsSurface::enhancement), this);
    surfacePicker_->setObjectName(QStringLiteral("providerSetupSection"));
    QList<SettingsSegmentedOption> options;
    for (const ProviderSettingsSurface surface : allProviderSettingsSurfaces) {
        options.append({toRawValue(surface), title(surface)});
    }
    // The setter writes the store and touches no widget. The switch of surface comes from the
    // valueChanged handler, so a choice written elsewhere to the same store takes the same path.
    const SettingsBinding<QString> selection{[this] { return storedSurfaceRaw(); },
                                             [this](const QString& raw) {
                                                 defaults_->setString(providerSettingsSurfaceKey,
                                                                      raw);
                                             }};
    focus_ = new SettingsSegmentedRow(
        QStringLiteral("Focus"),
        QStringLiteral("Enhancement configures text cleanup and rewriting. Cloud Dictation is "
                       "optional provider setup for later or manual use."),
        options, selection);
    focus_->setObjectName(QStringLiteral("focusRow"));
    surfacePicker_->addWidget(new SRow(focus_, nullptr, clock_));
    return surfacePicker_;
}

QWidget* AISettingsView::buildEnhancementSections() {
    enhancement_ = new QWidget(this);
    enhancement_->setObjectName(QStringLiteral("enhancementSections"));
    QVBoxLayout* const sections = stack(enhancement_);

    auto* defaultSection = new SSection(
        clock_, QStringLiteral("Default Provider"),
        QStringLiteral("AI enhancement transforms raw transcriptions using your chosen provider. "
                       "Modes with AI enabled use this provider. ") +
            AIContextPrivacyDisclosure::globalFooter,
        enhancement_);
    defaultSection->setObjectName(QStringLiteral("defaultProviderSection"));
    defaultProvider_ = new QComboBox;
    defaultProvider_->setObjectName(QStringLiteral("defaultProviderPicker"));
    defaultProvider_->setAccessibleName(QStringLiteral("AI Provider"));
    defaultProvider_->setToolTip(
        QStringLiteral("Select the default AI provider for text enhancement"));
    defaultProvider_->setFont(VLFont::font(VLTypeSize::headline));
    for (const AIProvider provider : allAIProviders) {
        // The raw name is both the visible text and the item data. refreshDefaultProvider searches
        // the data and the activated handler stores it, so the two must keep using the same form.
        defaultProvider_->addItem(toRawValue(provider), toRawValue(provider));
    }
    VLPointerStyle::apply(*defaultProvider_);
    defaultSection->addWidget(new SRow(
        new SettingsMenuRow(QStringLiteral("AI Provider"), defaultProvider_), nullptr, clock_));
    sections->addWidget(defaultSection);

    auto* profilesSection = new SSection(
        clock_, QStringLiteral("Automatic Profiles"),
        QStringLiteral("When Smart mode is active, ") + AppBranding::displayName +
            QStringLiteral(" detects the focused app and adjusts AI formatting. For example: "
                           "formal tone in Evolution Mail, concise replies in Slack and Signal, "
                           "code-comment style in VS Code and PyCharm."),
        enhancement_);
    profilesSection->setObjectName(QStringLiteral("automaticProfilesSection"));
    // AppPreferences is built over the shared store for each call, so the page holds no second
    // copy of the setting that could fall behind.
    const SettingsBinding<bool> profiles{
        [this] { return AppPreferences(defaults_).automaticAppProfiles(); },
        [this](const bool& on) {
            AppPreferences(defaults_).setAutomaticAppProfiles(on);
        }};
    automaticProfiles_ = new SToggle(
        QStringLiteral("Use app-aware formatting profiles in Smart mode"),
        QStringLiteral("Automatically adjust AI formatting based on the active app — formal tone "
                       "in Evolution Mail, concise replies in Slack, code comments in VS Code"),
        profiles);
    automaticProfiles_->setObjectName(QStringLiteral("automaticProfilesToggle"));
    profilesSection->addWidget(new SRow(automaticProfiles_, nullptr, clock_));
    sections->addWidget(profilesSection);

    for (const AIProvider provider : allAIProviders) {
        // Ollama gets the models view below instead of a key section. It therefore has no entry in
        // aiSections_, and aiSection() answers null for it.
        if (provider == AIProvider::ollama) {
            continue;
        }
        // The lambdas take the provider by value, since they run long after the loop variable is
        // gone.
        const SettingsBinding<bool> consent{
            [this, provider] {
                return CloudProviderConsent(AppPreferences(defaults_))
                    .hasAcknowledged(toRawValue(provider), ContentType::aiText);
            },
            [this, provider](const bool& granted) {
                const CloudProviderConsent consents{AppPreferences(defaults_)};
                if (granted) {
                    consents.acknowledge(provider, ContentType::aiText);
                } else {
                    consents.revoke(provider, ContentType::aiText);
                }
            }};
        auto* section = new AIProviderKeySection(provider, consent, clock_, enhancement_);
        aiSections_[provider] = section;
        sections->addWidget(section);
    }

    auto* ollama = new OllamaModelsView(ollama_, defaults_, clock_, enhancement_);
    sections->addWidget(ollama);
    return enhancement_;
}

QWidget* AISettingsView::buildCloudDictationSections() {
    cloudDictation_ = new QWidget(this);
    cloudDictation_->setObjectName(QStringLiteral("cloudDictationSections"));
    QVBoxLayout* const sections = stack(cloudDictation_);

    auto* intro = new SSection(
        clock_, QStringLiteral("Cloud Dictation"),
        QStringLiteral("Cloud dictation is optional and off by default. ") +
            AppBranding::displayName +
            QStringLiteral(" uses it only after you add a provider key and acknowledge that "
                           "recording audio is sent from this computer to that provider."),
        cloudDictation_);
    intro->setObjectName(QStringLiteral("cloudDictationIntroSection"));
    auto* note = new VLLabel(
        QStringLiteral("Local Whisper remains the first-run path. These provider keys are for "
                       "optional manual cloud transcription setups and stay separate from AI "
                       "enhancement keys."),
        VLFont::font(VLTypeSize::caption), VLColor::textSecondary());
    note->setObjectName(QStringLiteral("cloudDictationNote"));
    note->setWordWrap(true);
    intro->addWidget(new SRow(note, nullptr, clock_));
    sections->addWidget(intro);

    for (const CloudProvider provider : allCloudProviders) {
        // These toggles ask about transcriptionAudio where the enhancement sections ask about
        // aiText, so consent to sending text is never read here as consent to sending recordings.
        const SettingsBinding<bool> consent{
            [this, provider] {
                return CloudProviderConsent(AppPreferences(defaults_))
                    .hasAcknowledged(toRawValue(provider), ContentType::transcriptionAudio);
            },
            [this, provider](const bool& granted) {
                const CloudProviderConsent consents{AppPreferences(defaults_)};
                if (granted) {
                    consents.acknowledge(provider, ContentType::transcriptionAudio);
                } else {
                    consents.revoke(provider, ContentType::transcriptionAudio);
                }
            }};
        auto* section = new CloudDictationKeySection(provider, consent, clock_, cloudDictation_);
        cloudSections_[provider] = section;
        sections->addWidget(section);
    }
    return cloudDictation_;
}

// Runs once, after every section exists, because it walks both section maps. A section added later
// would have neither its edits nor its test requests handled.
void AISettingsView::connectSignals() {
    connect(&keys_, &APIKeyManager::keyringAnswersChanged, this, [this] {
        refreshKeyringNotice();
        // What a keyring that answers again holds replaces the empty fields.
        if (!keys_.keyringNotAnswering() && isVisible()) {
            // A hidden page needs no load at this point, as showEvent starts one when the page
            // next appears.
            loadKeysFromKeychain();
        }
    });
    for (const auto& [provider, section] : aiSections_) {
        connect(&section->keyField(), &ProviderKeyField::edited, this,
                [this, provider](const QString& text) { aiKeyEdited(provider, text); });
        connect(section, &AIProviderKeySection::testRequested, this,
                [this, provider] { testConnection(provider); });
    }
    for (const auto& [provider, section] : cloudSections_) {
        connect(&section->keyField(), &ProviderKeyField::edited, this,
                [this, provider](const QString& text) { cloudKeyEdited(provider, text); });
    }
    // QComboBox emits activated for a choice by the user and not for setCurrentIndex. The refresh
    // can thus select an entry, or none, without writing that back to the store.
    connect(defaultProvider_, &QComboBox::activated, this, [this](int index) {
        AppPreferences(defaults_).setDefaultAIProvider(
            defaultProvider_->itemData(index).toString());
    });
    connect(defaults_.get(), &UserDefaultsStore::valueChanged, this, [this](const QString& key) {
        if (key == providerSettingsSurfaceKey) {
            refreshSurface();
        } else if (key == AppPreferencesKeys::defaultAIProvider) {
            refreshDefaultProvider();
        } else if (key == AppPreferencesKeys::automaticAppProfiles) {
            automaticProfiles_->refresh();
        } else if (key == AppPreferencesKeys::cloudProviderConsentAcknowledgements) {
            // One key covers the consents of both surfaces and the signal does not say which one
            // changed, so every toggle reads its value again.
            refreshConsents();
        }
    });
}

void AISettingsView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Spontaneous show events come from the window system, for example when a minimised window
    // returns. Loading on those would read the keyring again though the page was never left.
    if (!event->spontaneous()) {
        loadKeysFromKeychain();
    }
}

// Gives the stored text even when it names no known surface; shownSurface() is the one that
// resolves it. Compare and switch on the resolved value, not on this text.
QString AISettingsView::storedSurfaceRaw() const {
    return defaults_->string(providerSettingsSurfaceKey)
        .value_or(toRawValue(ProviderSettingsSurface::enhancement));
}

ProviderSettingsSurface AISettingsView::shownSurface() const {
    return resolvedProviderSettingsSurface(storedSurfaceRaw());
}

void AISettingsView::refreshSurface() {
    const ProviderSettingsSurface surface = shownSurface();
    focus_->refresh();
    if (VLLabel* const footer = surfacePicker_->footerLabel()) {
        footer->setText(subtitle(surface));
    }
    // The other group is hidden but stays alive, so its fields keep their text, and marks and
    // notices continue to be updated there.
    enhancement_->setVisible(surface == ProviderSettingsSurface::enhancement);
    cloudDictation_->setVisible(surface == ProviderSettingsSurface::cloudDictation);
}

void AISettingsView::refreshDefaultProvider() {
    // A stored name that matches no provider chooses none and stays stored.
    const QString stored = AppPreferences(defaults_).defaultAIProvider().value_or(
        QString(AppPreferencesDefaults::defaultAIProviderShown));
    // findData answers -1 for such a name, and index -1 leaves the combo box with nothing
    // selected.
    defaultProvider_->setCurrentIndex(defaultProvider_->findData(stored));
}

void AISettingsView::refreshConsents() {
    for (const auto& [provider, section] : aiSections_) {
        section->consentToggle().refresh();
    }
    for (const auto& [provider, section] : cloudSections_) {
        section->consentToggle().refresh();
    }
}

void AISettingsView::refreshKeyringNotice() {
    const bool notAnswering = keys_.keyringNotAnswering();
    for (const auto& [provider, section] : aiSections_) {
        section->keyField().setKeyringNotAnswering(notAnswering);
    }
    for (const auto& [provider, section] : cloudSections_) {
        section->keyField().setKeyringNotAnswering(notAnswering);
    }
}

// A refusal outranks the saved mark, so a field never shows both. Each surface remembers a single
// recently saved provider: saving A and then B moves the mark from A to B at the next call.
void AISettingsView::refreshMarks() {
    for (const auto& [provider, section] : aiSections_) {
        const bool refused = refusedAIKeys_.contains(provider);
        section->keyField().setRefused(refused);
        section->keyField().setSavedMarkShown(!refused && recentlySavedProvider_ == provider);
    }
    for (const auto& [provider, section] : cloudSections_) {
        const bool refused = refusedCloudKeys_.contains(provider);
        section->keyField().setRefused(refused);
        section->keyField().setSavedMarkShown(!refused && recentlySavedCloudProvider_ == provider);
    }
}

// Passes the running test and the last results to every section. A result stays on show while
// other providers are tested, until testConnection erases it for a new test of its own provider.
void AISettingsView::refreshTesting() {
    for (const auto& [provider, section] : aiSections_) {
        section->setTesting(testingProvider_ == provider, testingProvider_.has_value());
        section->indicator().setResult(testStatus(provider));
    }
}

// This is the text as last typed or loaded, whether or not the keyring took it. A connection test
// uses it, so a key can be tested before it is stored.
QString AISettingsView::apiKeyText(AIProvider provider) const {
    return entry(apiKeys_, provider);
}

QString AISettingsView::cloudAPIKeyText(CloudProvider provider) const {
    return entry(cloudAPIKeys_, provider);
}

std::optional<ProviderConnectionTest::Result>
AISettingsView::testStatus(AIProvider provider) const {
    const auto found = testStatus_.find(provider);
    return found == testStatus_.end() ? std::nullopt : std::optional(found->second);
}

int AISettingsView::pendingKeychainWork() const {
    return keyStore_->pendingCount();
}

AIProviderKeySection* AISettingsView::aiSection(AIProvider provider) const {
    const auto found = aiSections_.find(provider);
    return found == aiSections_.end() ? nullptr : found->second;
}

CloudDictationKeySection* AISettingsView::cloudSection(CloudProvider provider) const {
    const auto found = cloudSections_.find(provider);
    return found == cloudSections_.end() ? nullptr : found->second;
}

// The map is updated before the store is asked, so a test started right after typing already uses
// the new key. The inserted mark keeps a load that is still under way from putting the older key
// back. The answer carries the text of this edit, which may differ from the field by the time it
// arrives.
void AISettingsView::aiKeyEdited(AIProvider provider, const QString& text) {
    apiKeys_[provider] = text;
    aiEditedDuringLoad_.insert(provider);
    keyStore_->storeAIKey(provider, text, [this, provider, text](bool stored) {
        aiKeyStored(provider, text, stored);
    });
}

void AISettingsView::cloudKeyEdited(CloudProvider provider, const QString& text) {
    cloudAPIKeys_[provider] = text;
    cloudEditedDuringLoad_.insert(provider);
    keyStore_->storeCloudKey(provider, text, [this, provider, text](bool stored) {
        cloudKeyStored(provider, text, stored);
    });
}

void AISettingsView::aiKeyStored(AIProvider provider, const QString& text, bool stored) {
    if (!stored) {
        // recentlySavedProvider_ may still name this provider from an earlier save; refreshMarks
        // hides that mark for as long as the refusal stands.
        refusedAIKeys_.insert(provider);
    } else {
        refusedAIKeys_.erase(provider);
        // The mark follows the text as typed: blanks alone show it, clearing
        // the field does not.
        if (!text.isEmpty()) {
            recentlySavedProvider_ = provider;
            startSavedMarkTimer([this, provider] {
                // If A is saved and then B, A's timer finds B here and leaves B's mark for B's own
                // timer. Where the value is already empty, the reset changes nothing.
                if (!recentlySavedProvider_ || recentlySavedProvider_ == provider) {
                    recentlySavedProvider_.reset();
                }
            });
        }
    }
    refreshMarks();
}

// Works as aiKeyStored does, on the cloud dictation set and value, so a save on one surface does
// not take the mark away from the other. The timers of both share one queue.
void AISettingsView::cloudKeyStored(CloudProvider provider, const QString& text, bool stored) {
    if (!stored) {
        refusedCloudKeys_.insert(provider);
    } else {
        refusedCloudKeys_.erase(provider);
        if (!text.isEmpty()) {
            recentlySavedCloudProvider_ = provider;
            startSavedMarkTimer([this, provider] {
                if (!recentlySavedCloudProvider_ || recentlySavedCloudProvider_ == provider) {
                    recentlySavedCloudProvider_.reset();
                }
            });
        }
    }
    refreshMarks();
}

void AISettingsView::startSavedMarkTimer(std::function<void()> clearIfStill) {
    // Every timer runs its full time: in a burst of saves the first one to
    // end clears the mark.
    markTimers_.push_back(DelayedMainActorTask::schedule(
        clock_, savedMarkDuration, [this, clearIfStill = std::move(clearIfStill)] {
            clearIfStill();
            refreshMarks();
            // The front entry is taken to be the timer that has just ended. That holds because all
            // of them wait the same savedMarkDuration and so end in the order they were added;
            // with differing durations this would remove another timer's entry.
            markTimers_.pop_front();
        }));
}

void AISettingsView::loadKeysFromKeychain() {
    // Emptied as the load starts, so that edits from before it do not hold back the loaded keys.
    // An edit made while the load waits is added again and protects its field.
    aiEditedDuringLoad_.clear();
    cloudEditedDuringLoad_.clear();
    keyStore_->load([this](const ProviderKeyStore::LoadedKeys& loaded) {
        // A keyring that did not answer read every key as none, which the
        // fields must not take for the stored keys (an emptied field would
        // be stored, deleting the key).
        if (!keys_.keyringNotAnswering()) {
            applyLoadedKeys(loaded.ai, loaded.cloud);
        }
    });
}

void AISettingsView::applyLoadedKeys(const std::map<AIProvider, QString>& ai,
                                     const std::map<CloudProvider, QString>& cloud) {
    // A loaded key that changes a field on the shown surface counts as typed
    // there: it is stored again, unchanged, and shows the saved mark.
    const ProviderSettingsSurface surface = shownSurface();
    for (const auto& [provider, key] : ai) {
        if (aiEditedDuringLoad_.contains(provider)) {
            continue;
        }
        // Must be worked out before the next line overwrites the old text. With an empty field and
        // a loaded "k1" it is true; when "k1" is loaded again it is false, and the key is not
        // stored a second time.
        const bool changed = apiKeyText(provider) != key;
        apiKeys_[provider] = key;
        // at() throws for a provider without a section, so the loaded map may name only providers
        // that have one, which leaves out Ollama.
        aiSections_.at(provider)->keyField().setText(key);
        if (changed && surface == ProviderSettingsSurface::enhancement) {
            aiKeyEdited(provider, key);
        }
    }
    for (const auto& [provider, key] : cloud) {
        if (cloudEditedDuringLoad_.contains(provider)) {
            continue;
        }
        const bool changed = cloudAPIKeyText(provider) != key;
        cloudAPIKeys_[provider] = key;
        cloudSections_.at(provider)->setKeyText(key);
        // Keys for the surface that is not shown are still put in their fields, but they are
        // neither stored again nor marked as saved.
        if (changed && surface == ProviderSettingsSurface::cloudDictation) {
            cloudKeyEdited(provider, key);
        }
    }
}

void AISettingsView::testConnection(AIProvider provider) {
    // One test at a time for the whole page: a second request is dropped, not queued, even when it
    // is for another provider.
    if (testingProvider_) {
        return;
    }
    testingProvider_ = provider;
    // The old result goes before the refresh, so the section does not show the last outcome beside
    // the spinner.
    testStatus_.erase(provider);
    refreshTesting();
    // A QCoro task starts running at the call and goes on after its Task object is destroyed, so
    // letting this local go at the end of the method does not stop the test.
    const QCoro::Task<> testing = runConnectionTest(QPointer<AISettingsView>(this), connectionTest_,
                                                    provider, apiKeyText(provider));
}

// Every argument is taken by value and so lives in the coroutine's frame. The test and the key
// stay valid across the wait even if the page is deleted, which a reference or a use of this would
// not survive.
QCoro::Task<> AISettingsView::runConnectionTest(QPointer<AISettingsView> page,
                                                ProviderConnectionTest test, AIProvider provider,
                                                QString apiKey) {
    QCoro::Task<ProviderConnectionTest::Result> running = test.run(provider, apiKey);
    const ProviderConnectionTest::Result result = co_await std::move(running);
    // The QPointer turns null when the page is destroyed, and the result is then dropped.
    if (page) {
        page->finishConnectionTest(provider, result);
    }
}

// The result is recorded and the running provider cleared before refreshTesting, which reads both.
// In the other order the spinner would stay and the buttons would remain disabled.
void AISettingsView::finishConnectionTest(AIProvider provider,
                                          const ProviderConnectionTest::Result& result) {
    testStatus_.insert_or_assign(provider, result);
    testingProvider_.reset();
    refreshTesting();
}

} // namespace velmora
