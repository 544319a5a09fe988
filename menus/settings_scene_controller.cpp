#include "menus/settings_scene_controller.h"

#include <algorithm>
#include <string_view>

#include "audio/audio_manager.h"
#include "comfort/play_options.h"
#include "data/game_manager.h"
#include "data/link_switches.h"
#include "engine/log.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/link_opener.h"
#include "flow/rating_popup.h"
#include "menus/main_menu_controller.h"
#include "menus/menu_art.h"
#include "menus/settings_platform.h"
#include "services/ad_helper.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/accessibility.h"
#include "ui/sprite.h"

namespace Kesto::Orvane {

namespace Style = Utils::PanelStyle;
using Engine::Color;
using Engine::Vec2;

namespace {

constexpr Vec2 CONTENT_PLACE{540.0f, 0.0f};
constexpr float OFF_SCREEN_RIGHT = 1080.0f;
constexpr Color ROW = Color::Rgba8(58, 26, 108);
constexpr Vec2 ROW_SIZE{900.0f, 108.0f};

// How far the player's text size has grown, from 0 at 100 % to 1 at 150 % and over.
float Growth() { return std::clamp((Ui::Accessibility::TextScale() - 1.0f) * 2.0f, 0.0f, 1.0f); }

// Sets a child's x as its row reads from the left; in a mirrored row it stands on the other side.
void PlaceX(Engine::Node& child, float x) {
    const Engine::Node* row = child.Parent();
    const auto* mirror = row ? row->GetComponent<Ui::MirrorForRightToLeft>() : nullptr;
    child.transform.position.x = mirror && mirror->Mirrored() ? -x : x;
}

// A caption from its left edge (just right of the row's icon) to `right`.
void FitCaption(Ui::Label& caption, float right) {
    constexpr float LEFT = -300.0f;
    caption.size.x = right - LEFT;
    PlaceX(caption.GetNode(), LEFT + caption.size.x * 0.5f);
}

constexpr float ROW_RIGHT = 420.0f;  // where the row's switch or steps end
constexpr float CAPTION_GAP = 30.0f;

void Report(std::string_view item) {
    if (Utils::AnalyticsHelper* analytics = Utils::AnalyticsHelper::TryInstance()) analytics->LogClickItem(item);
}

// One row of the list: a full-width button with an icon on its left and a localised caption.
Ui::Button& AddRow(Engine::Node& parent, const char* name, float y, const char* key, MenuIconKind icon) {
    Ui::Button& button = Style::AddButton(parent, name, {0.0f, y}, ROW_SIZE, "", ROW);
    Ui::Label* caption = button.GetNode().GetComponentInChildren<Ui::Label>();
    // From the icon to the switch pill at the row's right end, and as high as the row allows for larger
    // text sizes.
    caption->size = {530.0f, 104.0f};
    caption->GetNode().transform.position = {-35.0f, 0.0f};
    caption->align = Engine::TextAlign::Left;
    caption->fontSize = 46.0f;
    caption->shrinkToFit = true;
    caption->wrap = true;  // a long caption takes two lines where that lets it be larger
    caption->SetKey(key);
    Engine::Node& iconNode = button.GetNode().AddChild("Icon");
    iconNode.transform.position = {-370.0f, 0.0f};
    MenuIcon& art = iconNode.AddComponent<MenuIcon>();
    art.kind = icon;
    art.size = {64.0f, 64.0f};
    art.color = Style::PINK;
    return button;
}

// A small pill at the right end of a row (the sound switch's two looks).
Engine::Node& AddPill(Engine::Node& row, const char* name, const char* key, Color face) {
    Ui::Sprite& pill = Style::AddCard(row, name, {330.0f, 0.0f}, {180.0f, 92.0f}, face);
    pill.raycastTarget = false;
    Ui::Label& text = Style::AddText(pill.GetNode(), "Text", {}, {160.0f, 84.0f}, "", 38.0f);
    text.shrinkToFit = true;
    text.SetKey(key);
    return pill.GetNode();
}

}  // namespace

// ---- Building ----

void SettingSceneController::Build(Engine::Node& sceneRoot) {
    SettingSceneController& screen = sceneRoot.AddComponent<SettingSceneController>();
    Engine::Node& content = sceneRoot.AddChild("Content");
    content.transform.position = CONTENT_PLACE;
    screen.content = &content;

    Engine::Node& back = content.AddChild("Backdrop");
    back.transform.position = {0.0f, 960.0f};
    back.AddComponent<GradientBackdrop>().size = {1080.0f, 1920.0f};

    // High enough for the largest text size; its lower edge stays clear of the first row.
    screen.lbTitle = &Style::AddText(content, "Title", {0.0f, 260.0f}, {900.0f, 166.0f}, "", 78.0f);
    screen.lbTitle->SetKey("settings_title");

    constexpr float TOP = 420.0f, STEP = ROW_STEP;
    screen.btnSound = &AddRow(content, "Sound", TOP, "settings_sound", MenuIconKind::Speaker);
    screen.soundFx[0] = &AddPill(screen.btnSound->GetNode(), "Off", "settings_off", Style::MUTED);
    screen.soundFx[1] = &AddPill(screen.btnSound->GetNode(), "On", "settings_on", Style::PINK);
    screen.soundFx[0]->SetActive(false);
    screen.btnLanguage = &AddRow(content, "Language", TOP + STEP, "settings_language", MenuIconKind::Globe);
    screen.btnShare = &AddRow(content, "Share", TOP + STEP * 2, "settings_share", MenuIconKind::Share);
    screen.btnSocial = &AddRow(content, "Social", TOP + STEP * 3, "settings_follow", MenuIconKind::Person);
    screen.btnRate = &AddRow(content, "Rate", TOP + STEP * 4, "settings_rate", MenuIconKind::Star);
    screen.btnPrivacy = &AddRow(content, "Privacy", TOP + STEP * 5, "settings_privacy", MenuIconKind::Lock);
    screen.btnInfo = &AddRow(content, "Info", TOP + STEP * 6, "settings_info", MenuIconKind::Info);
    screen.btnPlayOptions =
        &AddRow(content, "PlayOptions", TOP + STEP * 7, "settings_play_options", MenuIconKind::Gear);
    screen.btnHighContrast =
        &AddRow(content, "HighContrast", TOP + STEP * 8, "settings_high_contrast", MenuIconKind::Contrast);
    screen.highContrastLook[0] = &AddPill(screen.btnHighContrast->GetNode(), "Off", "settings_off", Style::MUTED);
    screen.highContrastLook[1] = &AddPill(screen.btnHighContrast->GetNode(), "On", "settings_on", Style::PINK);
    screen.btnReduceFlashing =
        &AddRow(content, "ReduceFlashing", TOP + STEP * 9, "settings_reduce_flashing", MenuIconKind::Flash);
    screen.reduceFlashingLook[0] = &AddPill(screen.btnReduceFlashing->GetNode(), "Off", "settings_off", Style::MUTED);
    screen.reduceFlashingLook[1] = &AddPill(screen.btnReduceFlashing->GetNode(), "On", "settings_on", Style::PINK);

    // Text size: a row of its own with smaller and larger steps around the size in force.
    Ui::Sprite& sizeRow = Style::AddCard(content, "TextSize", {0.0f, TOP + STEP * 10}, ROW_SIZE, ROW);
    sizeRow.raycastTarget = false;
    Ui::Label& sizeCaption =
        Style::AddText(sizeRow.GetNode(), "Label", {-75.0f, 0.0f}, {450.0f, 100.0f}, "", 46.0f, Style::TEXT);
    sizeCaption.align = Engine::TextAlign::Left;
    sizeCaption.shrinkToFit = true;
    sizeCaption.SetKey("settings_text_size");
    Engine::Node& sizeIcon = sizeRow.GetNode().AddChild("Icon");
    sizeIcon.transform.position = {-370.0f, 0.0f};
    MenuIcon& sizeArt = sizeIcon.AddComponent<MenuIcon>();
    sizeArt.kind = MenuIconKind::TextSize;
    sizeArt.size = {64.0f, 64.0f};
    sizeArt.color = Style::PINK;
    // The size in force sits between its two steps without touching them, wide enough to grow with it.
    screen.btnTextSmaller =
        &Style::AddButton(sizeRow.GetNode(), "Smaller", {196.0f, 0.0f}, {70.0f, 76.0f}, "\u2212", Style::MUTED);
    screen.lbTextSize = &Style::AddText(sizeRow.GetNode(), "Value", {300.0f, 0.0f}, {130.0f, 84.0f}, "", 38.0f);
    screen.btnTextLarger =
        &Style::AddButton(sizeRow.GetNode(), "Larger", {404.0f, 0.0f}, {70.0f, 76.0f}, "+", Style::PINK);
    screen.rowsBelowSocial = {&screen.btnRate->GetNode(),
                              &screen.btnPrivacy->GetNode(),
                              &screen.btnInfo->GetNode(),
                              &screen.btnPlayOptions->GetNode(),
                              &screen.btnHighContrast->GetNode(),
                              &screen.btnReduceFlashing->GetNode(),
                              &sizeRow.GetNode()};
    // In a right-to-left language each row reads from the right: icon, caption, then its switch or value.
    for (Engine::Node* row : {&screen.btnSound->GetNode(), &screen.btnLanguage->GetNode(), &screen.btnShare->GetNode(),
                              &screen.btnSocial->GetNode()})
        row->AddComponent<Ui::MirrorForRightToLeft>();
    for (Engine::Node* row : screen.rowsBelowSocial) row->AddComponent<Ui::MirrorForRightToLeft>();
    screen.buttonSubscriptions[10] = screen.btnTextSmaller->onClick.Subscribe([&screen] { screen.StepTextSize(-1); });
    screen.buttonSubscriptions[11] = screen.btnTextLarger->onClick.Subscribe([&screen] { screen.StepTextSize(1); });

    const std::array<std::pair<Ui::Button*, void (SettingSceneController::*)()>, 10> actions{{
        {screen.btnSound, &SettingSceneController::OnSoundTogglePressed},
        {screen.btnLanguage, &SettingSceneController::OnChooseLanuageClicked},
        {screen.btnShare, &SettingSceneController::ShareGame},
        {screen.btnSocial, &SettingSceneController::onFacebookPressed},
        {screen.btnRate, &SettingSceneController::onRateUSPressed},
        {screen.btnPrivacy, &SettingSceneController::onPrivacyPressed},
        {screen.btnInfo, &SettingSceneController::OnInforButtonClicked},
        {screen.btnPlayOptions, &SettingSceneController::OnPlayOptionsClicked},
        {screen.btnHighContrast, &SettingSceneController::OnHighContrastPressed},
        {screen.btnReduceFlashing, &SettingSceneController::OnReduceFlashingPressed},
    }};
    for (std::size_t i = 0; i < actions.size(); ++i) {
        auto method = actions[i].second;
        screen.buttonSubscriptions[i] = actions[i].first->onClick.Subscribe([&screen, method] { (screen.*method)(); });
    }

    // The share's confirmation, shown for a few seconds above the bottom bar.
    Ui::Sprite& notice = Style::AddCard(content, "ShareNotice", {0.0f, 1640.0f}, {900.0f, 130.0f}, Style::CARD_EDGE);
    notice.raycastTarget = false;
    Ui::Label& noticeText = Style::AddText(notice.GetNode(), "Text", {}, {860.0f, 110.0f}, "", 42.0f);
    noticeText.shrinkToFit = true;
    noticeText.wrap = true;
    screen.shareNotice = &notice.GetNode();
    screen.shareNotice->SetActive(false);
}

// ---- Showing ----

void SettingSceneController::OnShown() {
    SetTrigger(TRIGGER_SHOW);
    // The switch shows the piano's state in force: it lasts for the process, while the screen is
    // built afresh each time it opens.
    if (const Utils::AudioManager* audio = Utils::AudioManager::TryInstance()) ShowSoundLook(audio->MuteSFX());
    ShowAccessibility();
    ShowSocialRow();
    if (SceneManager* navigation = SceneManager::TryInstance())
        sceneChangeSubscription = navigation->onSceneChange.Subscribe([this](Scenes scene) { OnSceneChange(scene); });
}

void SettingSceneController::OnHidden() {
    sceneChangeSubscription.Reset();
    noticeHide.Kill();
}

void SettingSceneController::OnSceneChange(Scenes) { SetTrigger(TRIGGER_HIDE); }

void SettingSceneController::SetTrigger(const char* trigger) {
    lastTrigger = trigger;
    if (!content) return;
    slide.Kill();
    const bool show = lastTrigger == TRIGGER_SHOW;
    const Vec2 away{CONTENT_PLACE.x + OFF_SCREEN_RIGHT, CONTENT_PLACE.y};
    Engine::TweenManager& tweens = GetWorld().Tweens();
    slide = show ? tweens.MoveFrom(*content, away, CONTENT_PLACE, SLIDE_SECONDS).SetEase(Engine::Ease::OutCubic)
                 : tweens.Move(*content, away, SLIDE_SECONDS).SetEase(Engine::Ease::InCubic);
}

void SettingSceneController::OnKeyBack() {
    const std::string& last = SceneManager::Instance().LastOpenSceneName;
    for (std::string_view inFront : {"PrivacyPopUp", "RatePopUp", "ChooseLanguagePopUp", "Loading"}) {
        if (last.find(inFront) == std::string::npos) continue;
        if (inFront == "Loading") SceneManager::Instance().SetLoadingVisible(false);
        return;
    }
    MainScreenController::OnKeyBack();
}

// ---- Sound ----

void SettingSceneController::OnSoundTogglePressed() {
    Utils::AudioManager& audio = Utils::AudioManager::Instance();
    const bool muted = audio.MuteSFX() == enableSound ? !enableSound : enableSound;
    audio.SetMuteSFX(muted);
    ShowSoundLook(muted);
}

void SettingSceneController::ShowSoundLook(bool muted) {
    const bool first = muted == enableSound;
    if (soundFx[0]) soundFx[0]->SetActive(first);
    if (soundFx[1]) soundFx[1]->SetActive(!first);
}

// ---- Language, privacy, info ----

void SettingSceneController::OnChooseLanuageClicked() {
    Report("ChooseLanguage");
    SceneManager::Instance().OpenPopup(Scenes::ChooseLanguagePopUp);
}

void SettingSceneController::onPrivacyPressed() { SceneManager::Instance().OpenPopup(Scenes::PrivacyPopUp); }

void SettingSceneController::OnInforButtonClicked() {
    Engine::Log::Info("Showing test ads");
    if (Utils::AdHelper* ads = Utils::AdHelper::TryInstance()) ads->ShowFullScreenAd();
}

// ---- Play options and accessibility ----

void SettingSceneController::OnPlayOptionsClicked() {
    Report("PlayOptions");
    OpenPlayOptions(GetWorld());
}

void SettingSceneController::OnHighContrastPressed() {
    Ui::Accessibility::SetHighContrast(!Ui::Accessibility::HighContrast());
    ShowAccessibility();
}

void SettingSceneController::OnReduceFlashingPressed() {
    Ui::Accessibility::SetReduceFlashing(!Ui::Accessibility::ReduceFlashing());
    ShowAccessibility();
}

void SettingSceneController::StepTextSize(int steps) {
    Ui::Accessibility::SetTextScalePercent(Ui::Accessibility::TextScalePercent() + steps * TEXT_SIZE_STEP);
    ShowAccessibility();
}

void SettingSceneController::FitToTextSize() {
    // The switches and the text size's steps widen as the text grows, so their words have room around
    // them, and each caption ends a gap before them.
    const float growth = Growth();
    const float pillWidth = 180.0f + 60.0f * growth;
    for (Ui::Button* row : {btnSound, btnHighContrast, btnReduceFlashing}) {
        if (!row) continue;
        for (const auto& child : row->GetNode().Children()) {
            if (child->Name() != "On" && child->Name() != "Off") continue;
            auto* pill = child->GetComponent<Ui::Sprite>();
            if (!pill) continue;
            pill->size.x = pillWidth;
            if (auto* text = child->GetComponentInChildren<Ui::Label>()) text->size.x = pillWidth - 40.0f;
            PlaceX(*child, ROW_RIGHT - pillWidth * 0.5f);
        }
        if (auto* caption = row->GetNode().GetComponentInChildren<Ui::Label>())
            FitCaption(*caption, ROW_RIGHT - pillWidth - CAPTION_GAP);
    }
    for (Ui::Button* row : {btnLanguage, btnShare, btnSocial, btnRate, btnPrivacy, btnInfo, btnPlayOptions})
        if (auto* caption = row ? row->GetNode().GetComponentInChildren<Ui::Label>() : nullptr)
            FitCaption(*caption, ROW_RIGHT);
    if (!btnTextSmaller || !btnTextLarger || !lbTextSize) return;
    const float stepWidth = 70.0f + 30.0f * growth, valueWidth = 130.0f + 40.0f * growth, gap = 6.0f;
    float right = ROW_RIGHT + 20.0f;
    for (Ui::Button* step : {btnTextLarger, btnTextSmaller}) {
        step->size.x = stepWidth;
        if (auto* sprite = step->GetNode().GetComponent<Ui::Sprite>()) sprite->size.x = stepWidth;
        if (auto* sign = step->GetNode().GetComponentInChildren<Ui::Label>()) {
            sign->size = {stepWidth - 20.0f, 76.0f};
            sign->shrinkToFit = false;  // a sign grows with the text it stands beside
            sign->fontSize = 38.0f;
        }
        PlaceX(step->GetNode(), right - stepWidth * 0.5f);
        right -= stepWidth + gap;
        if (step == btnTextLarger) {
            lbTextSize->size.x = valueWidth;
            PlaceX(lbTextSize->GetNode(), right - valueWidth * 0.5f);
            right -= valueWidth + gap;
        }
    }
    if (Engine::Node* row = lbTextSize->GetNode().Parent())
        for (const auto& child : row->Children())
            if (child->Name() == "Label")
                if (auto* caption = child->GetComponent<Ui::Label>()) FitCaption(*caption, right + gap - 11.0f);
}

void SettingSceneController::ShowAccessibility() {
    const auto showSwitch = [](std::array<Engine::Node*, 2>& look, bool on) {
        if (look[0]) look[0]->SetActive(!on);
        if (look[1]) look[1]->SetActive(on);
    };
    showSwitch(highContrastLook, Ui::Accessibility::HighContrast());
    showSwitch(reduceFlashingLook, Ui::Accessibility::ReduceFlashing());
    FitToTextSize();
    const int percent = Ui::Accessibility::TextScalePercent();
    if (lbTextSize) lbTextSize->SetText(std::to_string(percent) + "%");
    if (btnTextSmaller) btnTextSmaller->SetInteractable(percent > Ui::Accessibility::MIN_TEXT_SCALE_PERCENT);
    if (btnTextLarger) btnTextLarger->SetInteractable(percent < Ui::Accessibility::MAX_TEXT_SCALE_PERCENT);
}

// ---- Sharing and links ----

std::string SettingSceneController::ShareText() {
    std::string text = Ui::Localization::Instance().Get("share_message");
    const std::string link = RatingPopUpController::BuildStoreLink();
    if (!link.empty()) text += (text.empty() ? "" : " ") + link;
    return text;
}

void SettingSceneController::ShareGame() {
    // The desktop's share sheet is the clipboard: the text and link are placed there and the player told.
    const bool copied = CopyToClipboard(ShareText());
    Engine::Log::Info(std::string("Share result: ") + (copied ? "copied" : "failed") + ", selected app: clipboard");
    ShowShareNotice(copied);
}

void SettingSceneController::ShowShareNotice(bool copied) {
    if (!shareNotice) return;
    if (Ui::Label* text = shareNotice->GetComponentInChildren<Ui::Label>()) {
        // A table without these texts still gets a readable notice.
        const char* key = copied ? "share_copied" : "share_not_copied";
        if (Ui::Localization::Instance().Has(key))
            text->SetKey(key);
        else
            text->SetText(copied ? SHARE_COPIED_TEXT : SHARE_NOT_COPIED_TEXT);
    }
    shareNotice->SetActive(true);
    noticeHide.Kill();
    Engine::Node* notice = shareNotice;
    noticeHide = GetWorld().Tweens().DelayedCall(GetNode(), NOTICE_SECONDS, [notice] { notice->SetActive(false); });
}

void SettingSceneController::ShowNoNetwork() {
    if (MainMenuController* menu = MainMenuController::Instance()) menu->ShowPanelErrorNet(this);
}

std::string SettingSceneController::SocialLink(bool app) const {
    const LinkSwitches& links = LinkSwitches::Instance();
    const std::string& remote = app ? links.socialAppLink : links.socialPageLink;
    if (!remote.empty()) return remote;
    return GetWorld().Settings().GetString(app ? SOCIAL_APP_LINK_SETTING : SOCIAL_PAGE_LINK_SETTING);
}

void SettingSceneController::ShowSocialRow() {
    const bool hasLink = !SocialLink(true).empty() || !SocialLink(false).empty();
    Engine::Node& row = btnSocial->GetNode();
    if (row.IsActiveSelf() == hasLink) return;
    row.SetActive(hasLink);
    // The rows below close the gap (or make room again).
    const float shift = hasLink ? ROW_STEP : -ROW_STEP;
    for (Engine::Node* below : rowsBelowSocial) below->transform.position.y += shift;
}

void SettingSceneController::onFacebookPressed() {
    if (!GameManager::Instance().isOnline()) {
        ShowNoNetwork();
        return;
    }
    const bool installed = IsPackageInstalled(SOCIAL_APP_PACKAGE);
    const std::string link = SocialLink(installed);
    if (!IsOpenableLink(link)) {
        Engine::Log::Warning("The social page link is not an http or https address; it is not opened");
        return;
    }
    OpenLink(link);
}

void SettingSceneController::onRateUSPressed() {
    if (!GameManager::Instance().isOnline()) {
        ShowNoNetwork();
        return;
    }
    if (LinkSwitches::Instance().rateUsEnabled) {
        Report("Rate in SETTING");
        SceneManager::Instance().OpenPopup(Scenes::RatePopUp);
        return;
    }
    const std::string link = RatingPopUpController::BuildStoreLink();
    if (!link.empty()) OpenLink(link);
}

}  // namespace Kesto::Orvane
