#include "menus/language_chooser.h"

#include <algorithm>
#include <cctype>
#include <string_view>

#include "data/game_manager.h"
#include "data/message.h"
#include "data/message_bus.h"
#include "data/setting_keys.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "flow/scene_manager.h"
#include "services/adverts_panel_style.h"
#include "services/analytics_helper.h"
#include "ui/button.h"
#include "ui/label.h"
#include "ui/labels_at_one_size.h"
#include "ui/layout_group.h"
#include "ui/localization.h"
#include "ui/right_to_left.h"
#include "ui/sprite.h"

namespace Style = Kesto::Utils::PanelStyle;
using Kesto::Orvane::GameManager;
using Kesto::Utils::Message;
using Kesto::Utils::MessageBus;
using Kesto::Utils::MessageBusType;

namespace {

bool SameLanguage(std::string_view a, std::string_view b) {
    return std::equal(a.begin(), a.end(), b.begin(), b.end(),
                      [](unsigned char x, unsigned char y) { return std::tolower(x) == std::tolower(y); });
}

// The language of a configuration entry: the part before '#', or "" when there is no '#'.
std::string LanguageOfEntry(std::string_view entry) {
    const std::size_t hash = entry.find('#');
    return hash == std::string_view::npos ? std::string() : std::string(entry.substr(0, hash));
}

std::string NameKey(std::string language) {
    std::transform(language.begin(), language.end(), language.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return "language_name_" + language;
}

constexpr Engine::Vec2 ROW_SIZE{420.0f, 130.0f};
constexpr float NAME_SIZE = ROW_SIZE.y * 0.42f;  // a name's font size at 100 %

}  // namespace

// ---- ChooseLanguageItemView ----

void ChooseLanguageItemView::Start() {
    if (btnChoose) tapSubscription = btnChoose->onClick.Subscribe([this] { ChooseLanguageClick(); });
}

void ChooseLanguageItemView::InitUI(const std::string& currLanguage, const std::string& myLanguage) {
    language = myLanguage;
    LanguageSelected(SameLanguage(myLanguage, currLanguage));
}

void ChooseLanguageItemView::LanguageSelected(bool isSelected) {
    if (selected) selected->SetActive(isSelected);
    if (chooseLanuage) chooseLanuage->SetActive(!isSelected);
    if (lbLanguage) lbLanguage->color = isSelected ? Style::TEXT : Style::SUBTEXT;
}

void ChooseLanguageItemView::Refesh(const std::string& currLanguage) {
    LanguageSelected(SameLanguage(language, currLanguage));
}

void ChooseLanguageItemView::ChooseLanguageClick() {
    Ui::Localization& localization = Ui::Localization::Instance();
    localization.SetLanguage(language);
    MessageBus::Annouce(Message(MessageBusType::LanguageChanged, localization.Language()));
}

// ---- ChooseLanguagePopUp ----

void ChooseLanguagePopUp::Build(Engine::Node& sceneRoot) {
    ChooseLanguagePopUp& popup = sceneRoot.AddComponent<ChooseLanguagePopUp>();
    Style::AddDim(sceneRoot);
    Ui::Sprite& card = Style::AddCard(sceneRoot, "Card", {540.0f, 960.0f}, {980.0f, 1380.0f});
    Engine::Node& cardNode = card.GetNode();
    // A header bar across the card's top, as on the other popups, rounded only where it meets the card's
    // corners.
    Ui::Sprite& bar = Style::AddCard(cardNode, "Edge", {0.0f, -615.0f}, {980.0f, 150.0f}, Style::PINK);
    bar.raycastTarget = false;
    if (bar.look.textureSize.y > 0.0f) {
        bar.look.uv.h = 1.0f - bar.look.border.top / bar.look.textureSize.y;
        bar.look.border.bottom = 0.0f;
    }
    // The title with the close button at its end, which is the left end in a right-to-left language.
    Engine::Node& header = cardNode.AddChild("Header");
    header.transform.position = {0.0f, -615.0f};
    // Centred, and a gap short of the close button on either side, however large the text grows.
    Style::AddText(header, "Title", {}, {696.0f, 130.0f}, "", 62.0f).SetKey("language_title");
    Ui::Button& close = Style::AddButton(header, "Close", {420.0f, 0.0f}, {96.0f, 96.0f}, "X", Style::MUTED);
    close.GetNode().GetComponentInChildren<Ui::Label>()->SetText("X");
    popup.closeSubscription = close.onClick.Subscribe([&popup] { popup.ClosePopUp(); });

    Engine::Node& rows = cardNode.AddChild("Languages");
    rows.transform.position = {-450.0f, -450.0f};
    // Every name at one size: the largest at which each fits its box, "Bahasa Indonesia" on two lines.
    Ui::LabelsAtOneSize& names = rows.AddComponent<Ui::LabelsAtOneSize>();
    names.fontSize = NAME_SIZE;
    Ui::Grid& grid = rows.AddComponent<Ui::Grid>();
    grid.cellSize = {450.0f, 150.0f};
    grid.columns = 2;

    const GameManager* game = GameManager::TryInstance();
    const Kesto::Orvane::GameConfigModel defaults;
    const std::vector<std::string>& entries = game ? game->GameConfigs().localizeConfig : defaults.localizeConfig;
    for (const std::string& entry : entries) {
        const std::string language = LanguageOfEntry(entry);
        popup.configured.push_back(language);
        if (language.empty()) continue;
        Ui::Button& button = Style::AddButton(rows, language, {}, ROW_SIZE, "", Style::MUTED);
        Engine::Node& row = button.GetNode();
        ChooseLanguageItemView& item = row.AddComponent<ChooseLanguageItemView>();
        item.btnChoose = &button;
        item.lbLanguage = row.GetComponentInChildren<Ui::Label>();
        // The name fills the row up to the marker; a long name ("Bahasa Indonesia") takes two lines.
        item.lbLanguage->GetNode().transform.position = {-32.5f, 0.0f};
        item.lbLanguage->size = {325.0f, ROW_SIZE.y - 4.0f};
        item.lbLanguage->fontSize = NAME_SIZE;
        item.lbLanguage->wrap = true;
        item.lbLanguage->shrinkToFit = true;
        names.labels.push_back(item.lbLanguage);
        item.lbLanguage->SetKey(NameKey(language));
        Ui::Sprite& on = Style::AddCard(row, "Selected", {170.0f, 0.0f}, {56.0f, 56.0f}, Style::PINK);
        on.raycastTarget = false;
        Ui::Sprite& off = Style::AddCard(row, "Choose", {170.0f, 0.0f}, {56.0f, 56.0f}, Style::CARD);
        off.raycastTarget = false;
        item.selected = &on.GetNode();
        item.chooseLanuage = &off.GetNode();
        item.LanguageSelected(false);
        popup.listLanguage.push_back(&item);
        row.AddComponent<Ui::MirrorForRightToLeft>();
    }
    rows.AddComponent<Ui::MirrorForRightToLeft>();
    header.AddComponent<Ui::MirrorForRightToLeft>();
}

void ChooseLanguagePopUp::Start() {
    const std::string current = Ui::Localization::Instance().Language();
    std::size_t view = 0;
    for (const std::string& language : configured) {
        if (language.empty() || view >= listLanguage.size()) continue;
        listLanguage[view++]->InitUI(current, language);
    }
}

void ChooseLanguagePopUp::OnShown() {
    languageSubscription = MessageBus::Instance().Subscribe(MessageBusType::LanguageChanged, *this,
                                                            &ChooseLanguagePopUp::OnLanguageChanged);
}

void ChooseLanguagePopUp::OnHidden() { languageSubscription.Reset(); }

void ChooseLanguagePopUp::OnLanguageChanged(const Message& msg) {
    const std::string* lang = msg.Data<std::string>();
    if (!lang) return;
    GameManager::Instance().SetupGameFont(*lang);
    SelectLanguageController(*lang);
    Engine::StoredSettings& settings = GetWorld().Settings();
    settings.SetString(Kesto::Orvane::SettingKeys::CACHE_LANGUAGE, *lang);
    settings.Save();
    if (Kesto::Utils::AnalyticsHelper* analytics = Kesto::Utils::AnalyticsHelper::TryInstance())
        analytics->LogClickItem("Change language " + *lang);
}

void ChooseLanguagePopUp::SelectLanguageController(const std::string& currLanguage) {
    for (ChooseLanguageItemView* item : listLanguage) item->Refesh(currLanguage);
}

void ChooseLanguagePopUp::ClosePopUp() { Kesto::Orvane::SceneManager::Instance().CloseScene(); }
