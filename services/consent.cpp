#include "services/consent.h"

#include <cstdlib>
#include <utility>

#include "data/game_config_model.h"
#include "data/game_manager.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "services/adverts.h"
#include "services/adverts_panel_style.h"
#include "services/consent_answer.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/screen_manager.h"

namespace Kesto::Utils {

namespace Style = PanelStyle;

namespace {

std::string EnvironmentText(const char* name) {
    const char* value = std::getenv(name);
    return value ? std::string(value) : std::string();
}

std::string LocaleCountry() {
    for (const char* name : {"LC_ALL", "LC_MESSAGES", "LANG"}) {
        const std::string value = EnvironmentText(name);
        if (value.empty()) continue;
        return ConsentAnswer::CountryOfLocale(value);
    }
    return {};
}

// Shows the table's text for `key`; the English text while the table has no such key.
void Localize(Ui::Label& label, const char* key, const char* english) {
    const Ui::Localization* texts = Ui::Localization::TryInstance();
    if (texts && texts->Has(key)) {
        label.SetKey(key);
    } else {
        label.SetText(english);
    }
}

Ui::Label& Text(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, const char* key,
                const char* english, float fontSize, Engine::Color color = Style::TEXT) {
    Ui::Label& label = Style::AddText(parent, std::move(name), position, size, "", fontSize, color);
    Localize(label, key, english);
    return label;
}

Ui::Button& Button(Engine::Node& parent, std::string name, Engine::Vec2 position, Engine::Vec2 size, const char* key,
                   const char* english, Engine::Color face = Style::PINK) {
    Ui::Button& button = Style::AddButton(parent, std::move(name), position, size, "", face);
    if (Ui::Label* caption = button.GetNode().GetComponentInChildren<Ui::Label>()) Localize(*caption, key, english);
    return button;
}

void SetShown(Engine::Node* node, bool shown) {
    if (node) node->SetActive(shown);
}

constexpr Engine::Vec2 CENTRE{540.0f, 960.0f};

// A document view: the heading card (panel 1) and the body with its close control (panel 2).
std::pair<Engine::Node*, Engine::Node*> AddDocument(Engine::Node& root, const std::string& name, const char* titleKey,
                                                    const char* titleEnglish, const char* bodyKey,
                                                    const char* bodyEnglish, Ui::Button** closeButton) {
    Ui::Sprite& heading = Style::AddCard(root, name + "1", CENTRE, {940.0f, 1480.0f});
    Text(heading.GetNode(), "Title", {0.0f, -640.0f}, {800.0f, 110.0f}, titleKey, titleEnglish, 64.0f, Style::GOLD);
    Engine::Node& body = root.AddChild(name + "2");
    body.transform.position = CENTRE;
    Ui::Label& text = Text(body, "Body", {0.0f, -20.0f}, {820.0f, 1080.0f}, bodyKey, bodyEnglish, 38.0f);
    text.wrap = true;
    text.shrinkToFit = true;
    text.verticalAlign = Ui::VerticalAlign::Top;
    *closeButton = &Button(body, "Close", {0.0f, 620.0f}, {460.0f, 120.0f}, "common_close", "Close");
    return {&heading.GetNode(), &body};
}

constexpr const char* POLICY_TEXT =
    "The game shows adverts. To choose adverts that suit you and to count how often they are seen, the "
    "advertising service uses an advertising identifier of your device and general information such as "
    "its model, language and country. The game itself keeps your progress and settings on this device "
    "only. You can change your choice at any time from the Privacy entry of the settings screen.";
constexpr const char* TERMS_TEXT =
    "The game and its songs are provided for your personal entertainment. Purchases of diamonds and "
    "other goods are final once delivered. Do not copy, resell or alter the game. The game may change "
    "or end features with updates; these terms apply to every version you play.";
constexpr const char* AD_CHOICES_TEXT =
    "Adverts help keep the game free. With your consent they may be personalised to your interests; "
    "without it you still see adverts, chosen without your data. You can reset or limit your "
    "advertising identifier in your device settings.";

}  // namespace

// ---- EEAChecker ---------------------------------------------------------------------------------

std::string EEAChecker::QueryUrl() {
    std::string base = EnvironmentText(SERVER_VARIABLE);
    while (!base.empty() && base.back() == '/') base.pop_back();
    if (base.empty()) return {};
    return base + QUERY_PATH;
}

void EEAChecker::IsGDPRApplicable(Engine::IWebClient& web, std::function<void(bool)> answer) {
    if (m_isGDPRApplicable) {
        if (answer) answer(*m_isGDPRApplicable);
        return;
    }
    waiting.push_back(std::move(answer));
    if (waiting.size() > 1) return;
    if (url.empty()) {
        Engine::Log::Error("Consent region lookup: no configuration server is set");
        Finish(true);
        return;
    }
    request = web.Get(url, nullptr, [this](const Engine::WebResponse& response) {
        if (!response.Ok()) {
            Engine::Log::Error("Consent region lookup failed: " +
                               (response.error.empty() ? "status " + std::to_string(response.status) : response.error));
            Finish(true);
            return;
        }
        Finish(ConsentAnswer::IsRequestInRegion(response.body));
    });
}

void EEAChecker::Finish(bool applicable) {
    m_isGDPRApplicable = applicable;
    std::vector<std::function<void(bool)>> callers = std::move(waiting);
    waiting.clear();
    for (auto& caller : callers) {
        if (caller) caller(applicable);
    }
}

void EEAChecker::Cancel() {
    request.Cancel();
    waiting.clear();
}

// ---- ConsentCheck -------------------------------------------------------------------------------

ConsentCheck::ConsentCheck() = default;
ConsentCheck::~ConsentCheck() = default;

void ConsentCheck::Awake() { deviceCountry = LocaleCountry(); }

void ConsentCheck::OnDestroy() { checker.Cancel(); }

bool ConsentCheck::ConsentRecorded() const { return GetWorld().Settings().HasKey(Advertisements::userConsent); }

bool ConsentCheck::InConsentCountry() const {
    const Orvane::GameManager* manager = Orvane::GameManager::TryInstance();
    const std::vector<std::string> codes =
        manager ? manager->GameConfigs().countyCodes : Orvane::GameConfigModel{}.countyCodes;
    return ConsentAnswer::IsConsentCountry(deviceCountry, codes);
}

void ConsentCheck::OpenTermsPopup() {
    awaitingAnswer = true;
    if (openTermsPopup) {
        openTermsPopup();
    } else {
        Ui::ScreenManager::Instance().PushPopup(TERMS_POPUP);
    }
}

void ConsentCheck::CheckGDPR() {
    if (deciding) return;
    Engine::IReachability* reachability = GetWorld().Reachability();
    if (!reachability || !reachability->IsReachable()) {
        // Offline the question cannot be looked up; players of a consent country are still asked.
        if (InConsentCountry()) {
            OpenTermsPopup();
            return;
        }
        InitializeAds();
        Advertisements::Instance().SetUserConsent(true);
        return;
    }
    Engine::IWebClient* web = GetWorld().Web();
    if (!web) return;
    deciding = true;
    checker.IsGDPRApplicable(*web, [this](bool applicable) {
        deciding = false;
        if (applicable) {
            OpenTermsPopup();
            return;
        }
        Advertisements::Instance().SetUserConsent(true);
        InitializeAds();
    });
}

void ConsentCheck::InitializeAds() {
    Advertisements::Instance().Initialize();
    if (isHomeScene && homeDailyRewardCheck) {
        isHomeScene = false;
        homeRoutine = GetNode().StartRoutine(C_After(HOME_DELAY, homeDailyRewardCheck));
    }
}

void ConsentCheck::RecordAnswer(bool accept) {
    awaitingAnswer = false;
    Advertisements::Instance().SetUserConsent(accept);
    if (!GetWorld().Settings().Save()) Engine::Log::Warning("Consent: the settings could not be written");
    InitializeAds();
}

void ConsentCheck::StartFromHomeScreen(std::function<void()> dailyRewardCheck) {
    ForgetHomeScreen();
    homeDailyRewardCheck = dailyRewardCheck;
    if (ConsentRecorded()) {
        homeRoutine = GetNode().StartRoutine(C_After(HOME_DELAY, std::move(dailyRewardCheck)));
        return;
    }
    homeRoutine = GetNode().StartRoutine(C_After(HOME_DELAY, [this] {
        isHomeScene = true;
        CheckGDPR();
    }));
}

void ConsentCheck::ForgetHomeScreen() {
    GetNode().StopRoutine(homeRoutine);
    homeRoutine = {};
    homeDailyRewardCheck = nullptr;
    isHomeScene = false;
}

void ConsentCheck::StartFromSongList() {
    if (ConsentRecorded()) return;
    GetNode().StartRoutine(C_After(SONG_LIST_DELAY, [this] {
        if (!ConsentRecorded()) CheckGDPR();
    }));
}

Engine::Routine ConsentCheck::C_After(float seconds, std::function<void()> action) {
    co_await Engine::Wait{seconds};
    if (action) action();
}

// ---- TermsPopUpController -----------------------------------------------------------------------

void TermsPopUpController::Build(Engine::Node& sceneRoot) {
    TermsPopUpController& popup = sceneRoot.AddComponent<TermsPopUpController>();
    popup.background = &Style::AddDim(sceneRoot).GetNode();
    popup.background->SetName("background");

    Ui::Sprite& card = Style::AddCard(sceneRoot, "TermsPanel", CENTRE, {900.0f, 1160.0f});
    Engine::Node& terms = card.GetNode();
    popup.TermsPanel = &terms;
    // Kept clear of the close button in the card's corner: a long title shrinks instead of running under it.
    Ui::Label& title = Text(terms, "Title", {0.0f, -460.0f}, {660.0f, 110.0f}, "consent_title", "Your privacy matters",
                            62.0f, Style::GOLD);
    title.shrinkToFit = true;
    title.minFontSize = 40.0f;
    Ui::Label& message = Text(terms, "Message", {0.0f, -170.0f}, {780.0f, 420.0f}, "consent_message",
                              "We and our partners use device identifiers to show adverts that suit you and to see "
                              "how the game is used.\nRead more in our Privacy Policy and Terms of Service.",
                              42.0f, Style::SUBTEXT);
    message.wrap = true;
    message.shrinkToFit = true;
    Ui::Button& policy = Button(terms, "PrivacyPolicy", {-205.0f, 110.0f}, {370.0f, 96.0f}, "consent_privacy_policy",
                                "Privacy Policy", Style::MUTED);
    Ui::Button& tos =
        Button(terms, "Terms", {205.0f, 110.0f}, {370.0f, 96.0f}, "consent_terms", "Terms of Service", Style::MUTED);
    Ui::Button& yes = Button(terms, "Accept", {0.0f, 290.0f}, {620.0f, 130.0f}, "consent_accept", "Accept");
    Ui::Button& no =
        Button(terms, "Decline", {0.0f, 445.0f}, {620.0f, 110.0f}, "consent_decline", "No, thanks", Style::MUTED);
    Ui::Button& close = Style::AddButton(terms, "CloseButton", {390.0f, -520.0f}, {90.0f, 90.0f}, "X", Style::MUTED);

    Ui::Button* closePolicy = nullptr;
    Ui::Button* closeTos = nullptr;
    auto [policy1, policy2] = AddDocument(sceneRoot, "PrivacyPolicyPanel", "consent_privacy_policy", "Privacy Policy",
                                          "consent_policy_text", POLICY_TEXT, &closePolicy);
    auto [tos1, tos2] = AddDocument(sceneRoot, "TOSPanel", "consent_terms", "Terms of Service", "consent_terms_text",
                                    TERMS_TEXT, &closeTos);
    popup.PrivacyPolicyPanel1 = policy1;
    popup.PrivacyPolicyPanel2 = policy2;
    popup.TOSPanel1 = tos1;
    popup.TOSPanel2 = tos2;

    TermsPopUpController* self = &popup;
    popup.subscriptions.push_back(yes.onClick.Subscribe([self] { self->YesButtonPressed(); }));
    popup.subscriptions.push_back(no.onClick.Subscribe([self] { self->NoButtonPressed(); }));
    popup.subscriptions.push_back(policy.onClick.Subscribe([self] { self->PPButtonPressed(); }));
    popup.subscriptions.push_back(tos.onClick.Subscribe([self] { self->TOSButtonPressed(); }));
    popup.subscriptions.push_back(close.onClick.Subscribe([self] { self->CloseThisPopUp(); }));
    popup.subscriptions.push_back(closePolicy->onClick.Subscribe([self] { self->ClosePPolicyPressed(); }));
    popup.subscriptions.push_back(closeTos->onClick.Subscribe([self] { self->CloseTOSPressed(); }));
    popup.Star();
    popup.background->SetActive(false);
}

void TermsPopUpController::OnShown() {
    answered = false;
    Star();
    const Ui::ScreenManager* screens = Ui::ScreenManager::TryInstance();
    const bool fromResult = screens && screens->CurrentScreen().find("ResultUI") != std::string::npos;
    if (fromResult) SetShown(background, true);
}

void TermsPopUpController::OnHidden() {
    if (background && background->IsActiveSelf()) background->SetActive(false);
}

void TermsPopUpController::Answer(bool accept) {
    if (answered) return;
    answered = true;
    ConsentCheck::Instance().RecordAnswer(accept);
    Close();
}

void TermsPopUpController::YesButtonPressed() { Answer(true); }

// The decline button stores the refusal: adverts still start, without personalisation.
void TermsPopUpController::NoButtonPressed() { Answer(false); }

void TermsPopUpController::PPButtonPressed() {
    SetShown(TermsPanel, false);
    SetShown(TOSPanel1, false);
    SetShown(TOSPanel2, false);
    SetShown(PrivacyPolicyPanel1, true);
    SetShown(PrivacyPolicyPanel2, true);
}

void TermsPopUpController::TOSButtonPressed() {
    SetShown(TermsPanel, false);
    SetShown(PrivacyPolicyPanel1, false);
    SetShown(PrivacyPolicyPanel2, false);
    SetShown(TOSPanel1, true);
    SetShown(TOSPanel2, true);
}

void TermsPopUpController::Star() {
    SetShown(TermsPanel, true);
    SetShown(PrivacyPolicyPanel1, false);
    SetShown(PrivacyPolicyPanel2, false);
    SetShown(TOSPanel1, false);
    SetShown(TOSPanel2, false);
}

void TermsPopUpController::CloseThisPopUp() {
    if (answered) return;
    answered = true;
    Close();
}

// ---- PrivacyPopUpController ---------------------------------------------------------------------

void PrivacyPopUpController::Build(Engine::Node& sceneRoot) {
    PrivacyPopUpController& popup = sceneRoot.AddComponent<PrivacyPopUpController>();
    Ui::Sprite& frame = Style::AddCard(sceneRoot, "Frame", CENTRE, {960.0f, 1560.0f});
    Engine::Node& frameNode = frame.GetNode();
    Text(frameNode, "Title", {0.0f, -700.0f}, {760.0f, 100.0f}, "privacy_title", "Privacy", 62.0f, Style::GOLD);

    struct Tab {
        const char* name;
        const char* key;
        const char* english;
        const char* bodyKey;
        const char* body;
    };
    const Tab tabs[3] = {
        {"PrivacyPolicy", "consent_privacy_policy", "Privacy Policy", "consent_policy_text", POLICY_TEXT},
        {"TOS", "consent_terms", "Terms of Service", "consent_terms_text", TERMS_TEXT},
        {"ADChoices", "privacy_ad_choices", "Ad Choices", "privacy_ad_choices_text", AD_CHOICES_TEXT},
    };
    Engine::Node* backdrops[3] = {};
    Engine::Node* panels[3] = {};
    Ui::Button* buttons[3] = {};
    for (int i = 0; i < 3; ++i) {
        const float x = -300.0f + 300.0f * static_cast<float>(i);
        // The highlight behind the chosen tab's button.
        Ui::Sprite& highlight =
            Style::AddCard(frameNode, std::string(tabs[i].name) + "Bg", {x, -570.0f}, {292.0f, 108.0f}, Style::PINK);
        backdrops[i] = &highlight.GetNode();
        buttons[i] = &Button(frameNode, std::string(tabs[i].name) + "Tab", {x, -570.0f}, {280.0f, 96.0f}, tabs[i].key,
                             tabs[i].english, Style::MUTED);
        Engine::Node& panel = frameNode.AddChild(std::string(tabs[i].name) + "Panel");
        Ui::Label& body = Text(panel, "Body", {0.0f, 40.0f}, {820.0f, 1000.0f}, tabs[i].bodyKey, tabs[i].body, 38.0f);
        body.wrap = true;
        body.shrinkToFit = true;
        body.verticalAlign = Ui::VerticalAlign::Top;
        panels[i] = &panel;
    }
    Ui::Button& close = Button(frameNode, "Close", {0.0f, 680.0f}, {460.0f, 120.0f}, "common_close", "Close");

    popup.PrivacyPolicyBg = backdrops[0];
    popup.PrivacyPolicyPanel = panels[0];
    popup.TOSBg = backdrops[1];
    popup.TOSPanel = panels[1];
    popup.ADChoicesBg = backdrops[2];
    popup.ADChoicesPanel = panels[2];
    PrivacyPopUpController* self = &popup;
    popup.subscriptions.push_back(buttons[0]->onClick.Subscribe([self] { self->PPolicyPressed(); }));
    popup.subscriptions.push_back(buttons[1]->onClick.Subscribe([self] { self->TOSPressed(); }));
    popup.subscriptions.push_back(buttons[2]->onClick.Subscribe([self] { self->ADChoicesPressed(); }));
    popup.subscriptions.push_back(close.onClick.Subscribe([self] { self->CloseThisPopUp(); }));
    frameNode.AddComponent<Ui::MirrorForRightToLeft>();  // the first tab on the right in a right-to-left language
    popup.Star();
}

void PrivacyPopUpController::ShowTab(int tab) {
    SetShown(PrivacyPolicyBg, tab == 0);
    SetShown(PrivacyPolicyPanel, tab == 0);
    SetShown(TOSBg, tab == 1);
    SetShown(TOSPanel, tab == 1);
    SetShown(ADChoicesBg, tab == 2);
    SetShown(ADChoicesPanel, tab == 2);
}

void RegisterConsentScenes(Engine::World& world) {
    world.RegisterScene(ConsentCheck::TERMS_POPUP, &TermsPopUpController::Build);
    world.RegisterScene(ConsentCheck::PRIVACY_POPUP, &PrivacyPopUpController::Build);
}

}  // namespace Kesto::Utils
