#pragma once
// Advertising consent: before adverts start for a player who has never answered, the game finds out
// whether the consent question is needed, asks it in the popup "TermsPopUp" when it is, stores the
// answer ("UserConsent" of Advertisements) and then initialises adverts. The privacy notice of the
// settings screen is the popup "PrivacyPopUp". Main thread only.
//
// Region lookup: one GET of the advertising network's configuration server (path
// "/getconfig/pubvendors"), asked at most once per run; its answer, or true after any failure, is kept
// for the run. The server's scheme and host are a deployment setting: the ORVANE_AD_CONFIG_SERVER
// environment variable; unset, every lookup fails and the question is asked.

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "engine/routine.h"
#include "engine/service.h"
#include "engine/web.h"
#include "ui/scene_controller.h"

namespace Engine {
class World;
}

namespace Kesto::Utils {

class EEAChecker {
public:
    static constexpr const char* SERVER_VARIABLE = "ORVANE_AD_CONFIG_SERVER";
    static constexpr const char* QUERY_PATH = "/getconfig/pubvendors";

    // Scheme and host from the environment + QUERY_PATH; empty when no server is configured.
    static std::string QueryUrl();

    // Answers from the run's cache at once, else after the lookup (every caller waiting for the same
    // lookup gets its answer). `answer` runs on the main thread.
    void IsGDPRApplicable(Engine::IWebClient& web, std::function<void(bool)> answer);
    const std::optional<bool>& Cached() const { return m_isGDPRApplicable; }
    bool Pending() const { return !waiting.empty(); }
    void Cancel();

    std::string url = QueryUrl();

private:
    void Finish(bool applicable);
    std::optional<bool> m_isGDPRApplicable;
    std::vector<std::function<void(bool)>> waiting;
    Engine::WebRequest request;
};

class ConsentCheck final : public Engine::Service<ConsentCheck> {
public:
    static constexpr const char* TERMS_POPUP = "TermsPopUp";
    static constexpr const char* PRIVACY_POPUP = "PrivacyPopUp";
    static constexpr float HOME_DELAY = 2.0f;
    static constexpr float SONG_LIST_DELAY = 0.5f;

    // Set when the home screen started the check, so its daily-reward check follows InitializeAds.
    bool isHomeScene = false;
    // Opens the terms popup; empty: Ui::ScreenManager pushes TERMS_POPUP.
    std::function<void()> openTermsPopup;
    // The home screen's daily-reward check while a home screen is present; empty otherwise.
    std::function<void()> homeDailyRewardCheck;
    // The device's country (two letters) from the locale; offline players there are asked rather than
    // counted as having accepted.
    std::string deviceCountry;

    ConsentCheck();
    ~ConsentCheck() override;
    void Awake() override;
    void OnDestroy() override;

    bool ConsentRecorded() const;
    // The terms popup was opened and the player has not answered it yet.
    bool AwaitingAnswer() const { return awaitingAnswer; }
    // The decision: offline, lookup, then the popup or consent and adverts.
    void CheckGDPR();
    // Advertisements::Initialize, then the home screen's daily-reward check 2 s later when it asked.
    void InitializeAds();
    // Records the player's answer, writes the settings at once and initialises adverts.
    void RecordAnswer(bool accept);

    // The home screen's start: with consent recorded its daily-reward check runs after 2 s; without, the
    // check runs after 2 s and the daily-reward check follows adverts.
    void StartFromHomeScreen(std::function<void()> dailyRewardCheck);
    // Each time the song list is shown: without consent, the check after 0.5 s.
    void StartFromSongList();
    // The home screen goes away: its daily-reward check is dropped, and so is any wait started for it.
    void ForgetHomeScreen();

    EEAChecker& Checker() { return checker; }

private:
    Engine::Routine C_After(float seconds, std::function<void()> action);
    bool InConsentCountry() const;
    void OpenTermsPopup();
    EEAChecker checker;
    Engine::RoutineHandle homeRoutine;
    bool deciding = false;
    bool awaitingAnswer = false;
};

// The consent popup: the terms panel (accept, decline, the two documents, close) and the two document
// views, each a pair of panels.
class TermsPopUpController final : public Ui::SceneController {
public:
    static void Build(Engine::Node& sceneRoot);

    Engine::Node* TermsPanel = nullptr;
    Engine::Node* PrivacyPolicyPanel1 = nullptr;
    Engine::Node* PrivacyPolicyPanel2 = nullptr;
    Engine::Node* TOSPanel1 = nullptr;
    Engine::Node* TOSPanel2 = nullptr;
    Engine::Node* background = nullptr;

    void OnShown() override;
    void OnHidden() override;
    // Back key: like the close control.
    void OnKeyBack() override { CloseThisPopUp(); }

    void YesButtonPressed();
    void NoButtonPressed();
    void PPButtonPressed();
    void TOSButtonPressed();
    void ClosePPolicyPressed() { Star(); }
    void CloseTOSPressed() { Star(); }
    void Star();
    // Closes without recording anything.
    void CloseThisPopUp();

private:
    void Answer(bool accept);
    std::vector<Engine::Subscription> subscriptions;
    bool answered = false;
};

// The privacy notice: three tabs (privacy policy, terms of service, ad choices), each a backdrop and a
// panel.
class PrivacyPopUpController final : public Ui::SceneController {
public:
    static void Build(Engine::Node& sceneRoot);

    Engine::Node* PrivacyPolicyBg = nullptr;
    Engine::Node* PrivacyPolicyPanel = nullptr;
    Engine::Node* TOSBg = nullptr;
    Engine::Node* TOSPanel = nullptr;
    Engine::Node* ADChoicesBg = nullptr;
    Engine::Node* ADChoicesPanel = nullptr;

    void OnShown() override { Star(); }
    void PPolicyPressed() { ShowTab(0); }
    void TOSPressed() { ShowTab(1); }
    void ADChoicesPressed() { ShowTab(2); }
    void Star() { ShowTab(0); }
    void CloseThisPopUp() { Close(); }

private:
    void ShowTab(int tab);
    std::vector<Engine::Subscription> subscriptions;
};

// Registers TermsPopUp and PrivacyPopUp with the world's scenes.
void RegisterConsentScenes(Engine::World& world);

}  // namespace Kesto::Utils
