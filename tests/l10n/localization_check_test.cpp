// The checker's own rules on small fixtures: what counts as a placeholder, which code forms are read as
// key uses, and which table faults are reported.

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tools/l10n/localization_check.h"

namespace {

namespace L10n = Kesto::Orvane::L10n;
using Strings = std::vector<std::string>;

TEST(Placeholders, KindsAndLiterals) {
    struct Case {
        const char* text;
        Strings expected;
    };
    const Case cases[] = {
        {"plain text", {}},
        {"{1} of {0}", {"{0}", "{1}"}},
        {"Hello {name}!", {"{name}"}},
        {"%d lives, %s left, %.2f s, %5i", {"%.2f", "%5i", "%d", "%s"}},
        {"100% sure, 50%% off", {}},
        {"{ not one }, {}", {}},
    };
    for (const Case& c : cases) EXPECT_EQ(L10n::Placeholders(c.text), c.expected) << c.text;
}

TEST(Utf8, AcceptsTextAndRejectsMalformedBytes) {
    EXPECT_TRUE(L10n::IsValidUtf8("abc \xC3\xA9 \xE4\xB8\xAD \xF0\x9F\x8E\xB9"));
    for (const char* bad : {"\xC3", "\xC0\xAF", "\xED\xA0\x80", "\xF4\x90\x80\x80", "\xE4\xB8x", "\xFF"})
        EXPECT_FALSE(L10n::IsValidUtf8(bad)) << testing::PrintToString(std::string(bad));
}

Strings Keys(const std::vector<L10n::KeyUse>& uses, bool prefix) {
    Strings keys;
    for (const auto& use : uses)
        if (use.prefix == prefix) keys.push_back(use.key);
    return keys;
}

TEST(ScanSource, ReadsTheKeyFormsOfTheGame) {
    const std::string code = R"src(
constexpr const char* DAY_KEY = "pu_day";
static constexpr std::string_view TITLE{"title_key"};
void F(Ui::Label& label, Ui::Label* other) {
    label.SetKey("bound_key");
    other->SetKey( "pointer_key" );
    std::string a = Ui::Localization::Instance().Get("direct_key");
    std::string b = Localization::Instance().Get(DAY_KEY);
    std::string c = Ui::Localization::TryInstance()->Get("try_key");
    const Ui::Localization& texts = Ui::Localization::Instance();
    box.message = texts.Get("alias_key");
    auto& loc = Ui::Localization::Instance();
    loc.Get(TITLE);
    star->SetText(Ui::Localization::Instance().Get("rate_star" + std::to_string(n)));
    settings.Get("not_a_text");
    json.Get(runtimeKey);
    // label.SetKey("in_a_comment");
    /* Ui::Localization::Instance().Get("in_a_block"); */
    Log("label.SetKey(\"in_a_string\") // not a comment");
    label.SetKey("after_the_string");
    Ui::Localization::Instance().Get(runtimeKey);
}
)src";
    const auto uses = L10n::ScanSource(code, "f.cpp");
    EXPECT_EQ(Keys(uses, false), (Strings{"bound_key", "pointer_key", "direct_key", "pu_day", "try_key", "alias_key",
                                          "title_key", "after_the_string"}));
    EXPECT_EQ(Keys(uses, true), Strings{"rate_star"});
    const auto alias = std::find_if(uses.begin(), uses.end(), [](const auto& u) { return u.key == "alias_key"; });
    ASSERT_NE(alias, uses.end());
    EXPECT_EQ(alias->where, "f.cpp:11");
}

TEST(ScanSources, KeysHandedOnThroughHelpers) {
    const std::vector<L10n::SourceText> files{
        {"style.h", R"src(
namespace Game::Style {
Ui::Button& AddButton(Engine::Node& parent, std::string name, const char* key, Color face);
})src"},
        {"style.cpp", R"src(
namespace Game::Style {
Ui::Button& AddButton(Engine::Node& parent, std::string name, const char* key, Color face) {
    Ui::Button& button = MakeButton(parent, std::move(name), face);
    if (auto* caption = button.Caption()) caption->SetKey(key);
    return button;
}
Engine::Node& AddNotice(Engine::Node& parent, const char* key) { return *AddButton(parent, "Notice", key, GREY).node; }
std::string Text(const char* key, std::string fallback) {
    const Ui::Localization& texts = Ui::Localization::Instance();
    return texts.Has(key) ? texts.Get(key) : fallback;
}
void Banner::SetText(const char* key, std::string fallback) { label->SetText(Text(key, std::move(fallback))); }
} // namespace Game::Style
namespace {
void Local(Ui::Label& label, const char* key) { label.SetKey(key); }
void Other() { Local(label, "local_key"); }
})src"},
        {"screen.cpp", R"src(
namespace RS = Game::Style;
void Build(Engine::Node& root, Banner& banner, Ui::Label& label) {
    Game::Style::AddButton(root, "Home", "home_key", PINK);
    RS::AddNotice(root, "notice_key");
    Style::AddButton(root, "Caption", "Not a key", PINK, 40.0f);
    OtherStyle::AddButton(root, "Caption", "Also not a key", PINK);
    banner.SetText("banner_key", "Fallback");
    label.SetText("Plain text");
    Local(label, "other_file_local");
    const char* state = nullptr;
    if (loading) state = "state_loading";
    else state = "state_failed";
    label.SetKey(state);
}
namespace Game::Style {
void Inside() { std::string t = Text("inside_key", "x"); }
})src"},
    };
    Strings keys = Keys(L10n::ScanSources(files), false);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys, (Strings{"banner_key", "home_key", "inside_key", "local_key", "notice_key", "state_failed",
                             "state_loading"}));
}

TEST(AchievementKeys, TitleAndDescriptionColumns) {
    const auto uses =
        L10n::AchievementKeys("ID,title,description,icon\na,a_t,a_d,icon_a\nb,b_t,,icon_b\n", "achievement.csv");
    EXPECT_EQ(Keys(uses, false), (Strings{"a_t", "a_d", "b_t"}));
}

Strings Messages(const std::vector<L10n::Problem>& problems) {
    Strings out;
    for (const auto& p : problems) out.push_back((p.key.empty() ? "" : p.key + ": ") + p.message);
    return out;
}

TEST(CheckTable, ReportsEachFault) {
    const Strings languages{"English", "French"};
    struct Case {
        const char* name;
        std::string csv;
        Strings expected;
    };
    const Case cases[] = {
        {"sound", "Key,English,French\nhi,Hello,Bonjour\nn,\"{0}, left\",\"{0}, restant\"\n", {}},
        {"empty cell", "Key,English,French\nhi,Hello,\n", {"hi: no text in French"}},
        {"blank cell", "Key,English,French\nhi,Hello,  \n", {"hi: no text in French"}},
        {"short row",
         "Key,English,French\nhi,Hello\n",
         {"hi: the row has 2 cells, the header 3", "hi: no text in French"}},
        {"repeated key",
         "Key,English,French\nhi,Hello,Salut\nhi,Hi,Salut\n",
         {"the reader says: Localization key repeated, first kept: hi"}},
        {"missing language", "Key,English\nhi,Hello\n", {"no column for the language French"}},
        {"placeholder lost",
         "Key,English,French\nn,{0} left,restant\n",
         {"n: French has the placeholders (none), English {0}"}},
        {"placeholder changed",
         "Key,English,French\nn,%d left,%s restant\n",
         {"n: French has the placeholders %s, English %d"}},
        {"byte-order mark",
         "\xEF\xBB\xBFKey,English,French\nhi,Hello,Salut\n",
         {"the table starts with a byte-order mark"}},
        {"CRLF", "Key,English,French\r\nhi,Hello,Salut\r\n", {"the table has CR line endings"}},
        {"open quote",
         "Key,English,French\nhi,Hello,\"Salut\n",
         {"the reader says: Localization table ends inside a quoted text"}},
        {"bad UTF-8", "Key,English,French\nhi,Hello,Salut\xC3\n", {"the table is not valid UTF-8"}},
    };
    for (const Case& c : cases) EXPECT_EQ(Messages(L10n::CheckTable(c.csv, languages)), c.expected) << c.name;
}

TEST(CheckUses, KeysAndNumberedPrefixes) {
    const std::string csv = "Key,English\nhave,x\nstar1,x\nstar2,x\nstarry,x\n";
    const std::vector<L10n::KeyUse> uses{{"have", false, "a:1"},
                                         {"lack", false, "a:2"},
                                         {"star", true, "a:3"},
                                         {"starr", true, "a:4"},
                                         {"hav", false, "a:5"}};
    EXPECT_EQ(Messages(L10n::CheckUses(csv, uses)),
              (Strings{"lack: missing, asked for at a:2", "starr: no key numbered after the prefix, asked for at a:4",
                       "hav: missing, asked for at a:5"}));
}

TEST(ConfiguredLanguages, NameBeforeTheHash) {
    EXPECT_EQ(L10n::ConfiguredLanguages({"English#English", "German#Germany", "broken", "#x"}),
              (Strings{"English", "German"}));
}

}  // namespace
