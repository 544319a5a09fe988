// The packaged localisation table as the game ships it: read by the toolkit's own reader, a full column
// for every configured language, the same placeholders in every language, and a text for every key the
// code and the packaged achievement table ask for.
//
// Key uses are found in the source tree by the forms the game's code binds texts with (see
// tools/l10n/localization_check.h): SetKey("key"), Localization::Instance().Get("key") and
// TryInstance()->Get("key"), Get on a name bound to the localisation service, a file-level constant in
// place of the literal, and "prefix" + number.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/log.h"
#include "tools/l10n/localization_check.h"
#include "ui/csv.h"
#include "ui/localization_table.h"

namespace {

namespace L10n = Kesto::Orvane::L10n;
using Strings = std::vector<std::string>;

std::filesystem::path SourceRoot() {
    const char* root = std::getenv("ORVANE_SOURCE_DIR");
    return root ? std::filesystem::path(root) : std::filesystem::path(ORVANE_TEST_SOURCE_ROOT);
}

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

std::string Table() { return ReadFile(SourceRoot() / "assets" / "Localization.csv"); }

Strings PackagedLanguages() {
    const auto config = nlohmann::json::parse(ReadFile(SourceRoot() / "assets" / "config.json"));
    return L10n::ConfiguredLanguages(config.at("localizeConfig").get<Strings>());
}

std::string Describe(const std::vector<L10n::Problem>& problems) {
    std::string out;
    for (const auto& p : problems) out += "\n  " + (p.key.empty() ? "" : p.key + ": ") + p.message;
    return out;
}

// The languages the game offers: the start-up language choice and the language chooser both set the
// toolkit's language to these names.
const Strings GAME_LANGUAGES{"English", "French",  "German",  "Spanish", "Italian",  "Portuguese", "Arabic",
                             "Turkish", "Russian", "Swedish", "Chinese", "Japanese", "Korean",     "Indonesian"};

TEST(PackagedLocalization, ToolkitReadsItWithoutComplaint) {
    const std::string csv = Table();
    ASSERT_FALSE(csv.empty());
    Engine::LogCapture log;
    Ui::LocalizationTable table;
    ASSERT_TRUE(table.Load(csv));
    EXPECT_EQ(log.Lines().size(), 0u) << (log.Lines().empty() ? "" : log.Lines().front().message);
    EXPECT_EQ(table.Languages(), GAME_LANGUAGES);
    EXPECT_EQ(PackagedLanguages(), GAME_LANGUAGES);

    // Every language the game may set is found (as the toolkit finds it when switching) and yields its
    // own text, not the first language's fallback.
    std::set<std::string> yes;
    for (const std::string& language : GAME_LANGUAGES) {
        const int index = table.LanguageIndex(language);
        ASSERT_GE(index, 0) << language;
        yes.insert(table.Get("lbYesBtn", index));
    }
    EXPECT_GE(yes.size(), GAME_LANGUAGES.size() - 2) << "only a couple of languages share a word for yes";
}

TEST(PackagedLocalization, TableIsCompleteAndConsistent) {
    const auto problems = L10n::CheckTable(Table(), PackagedLanguages());
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(PackagedLocalization, LineBreaksAndQuotedCellsReachTheTexts) {
    // Cells with commas are quoted and "\n" in a cell is a line break; a stray raw quote or an unquoted
    // comma would shift the columns and break these texts.
    Ui::LocalizationTable table;
    ASSERT_TRUE(table.Load(Table()));
    const Ui::Csv::Table rows = Ui::Csv::Parse(Table());
    bool sawBreak = false, sawComma = false;
    for (std::size_t r = 1; r < rows.rows.size(); ++r) {
        const std::string& key = rows.rows[r].front();
        for (int language = 0; language < static_cast<int>(GAME_LANGUAGES.size()); ++language) {
            const std::string text = table.Get(key, language);
            EXPECT_EQ(text.find("\\n"), std::string::npos) << key;
            sawBreak |= text.find('\n') != std::string::npos;
            sawComma |= text.find(',') != std::string::npos;
        }
    }
    EXPECT_TRUE(sawBreak);
    EXPECT_TRUE(sawComma);
}

TEST(PackagedLocalization, EveryKeyTheGameAsksForHasTexts) {
    const std::filesystem::path root = SourceRoot();
    std::vector<L10n::KeyUse> uses = L10n::ScanTree(root);

    // The scan must see the code's known texts, or an empty scan would pass.
    const std::set<std::string> mustSee{"exitTitle", "lbYesBtn", "lbNoBtn", "pu_daily_day"};
    std::set<std::string> seen;
    for (const auto& use : uses) seen.insert(use.key);
    for (const std::string& key : mustSee) EXPECT_TRUE(seen.contains(key)) << key << " not found by the scan";

    const auto achievements = L10n::AchievementKeys(ReadFile(root / "assets" / "achievement.csv"), "achievement.csv");
    EXPECT_FALSE(achievements.empty());
    uses.insert(uses.end(), achievements.begin(), achievements.end());

    const auto config = nlohmann::json::parse(ReadFile(root / "assets" / "config.json"));
    for (const auto& tip : config.value("tipsKey", nlohmann::json::array()))
        if (tip.is_string() && !tip.get<std::string>().empty())
            uses.push_back({tip.get<std::string>(), false, "config tipsKey"});

    const auto problems = L10n::CheckUses(Table(), uses);
    EXPECT_TRUE(problems.empty()) << Describe(problems);
}

TEST(PackagedLocalization, FixedTextSetsAreWhole) {
    // Texts read by a computed or fixed id: the five rating captions, the four notification texts, and
    // each language's own name in the language chooser ("language_name_" + the name in lower case).
    Ui::LocalizationTable table;
    ASSERT_TRUE(table.Load(Table()));
    for (const char* key :
         {"pu_rate_star1", "pu_rate_star2", "pu_rate_star3", "pu_rate_star4", "pu_rate_star5", "reminNoticeText",
          "reminNoticeBody", "rewardNoticeText", "rewardNoticeBody", "result_highscore", "lbBuySongStar"})
        EXPECT_TRUE(table.HasKey(key)) << key;
    for (std::string language : PackagedLanguages()) {
        for (char& c : language) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        EXPECT_TRUE(table.HasKey("language_name_" + language)) << language;
    }
}

}  // namespace
