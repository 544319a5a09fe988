// Counted texts take the plural form their language uses for the count, from the packaged table.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "engine/world.h"
#include "ui/localization.h"
#include "ui/plural_rules.h"

namespace {

using Ui::PluralForm;

TEST(PluralForms, EachLanguageChoosesItsFormForACount) {
    struct Case {
        const char* language;
        std::int64_t count;
        PluralForm form;
    };
    const Case cases[] = {
        {"English", 1, PluralForm::One},  {"English", 0, PluralForm::Other},  {"English", 21, PluralForm::Other},
        {"French", 0, PluralForm::One},   {"French", 1, PluralForm::One},     {"French", 2, PluralForm::Other},
        {"Russian", 1, PluralForm::One},  {"Russian", 21, PluralForm::One},   {"Russian", 11, PluralForm::Many},
        {"Russian", 3, PluralForm::Few},  {"Russian", 13, PluralForm::Many},  {"Russian", 24, PluralForm::Few},
        {"Russian", 5, PluralForm::Many}, {"Arabic", 0, PluralForm::Zero},    {"Arabic", 2, PluralForm::Two},
        {"Arabic", 7, PluralForm::Few},   {"Arabic", 11, PluralForm::Many},   {"Arabic", 100, PluralForm::Other},
        {"Arabic", 103, PluralForm::Few}, {"Japanese", 1, PluralForm::Other}, {"Klingon", 1, PluralForm::Other},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Ui::PluralFormOf(c.language, c.count), c.form) << c.language << " " << c.count;
}

std::string PackagedTable() {
    std::ifstream in(std::filesystem::path(ORVANE_TEST_SOURCE_ROOT) / "assets" / "Localization.csv");
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(PluralForms, CountedTextsOfThePackagedTable) {
    Engine::World world;
    Ui::Localization& texts = Ui::Localization::Instance();
    ASSERT_TRUE(texts.LoadCsv(PackagedTable()));
    struct Case {
        const char* language;
        const char* key;
        std::int64_t count;
        const char* text;
    };
    const Case cases[] = {
        {"English", "lbBuySongStar", 1, "more star to unlock"},
        {"English", "lbBuySongStar", 2, "more stars to unlock"},
        {"French", "lbBuySongStar", 1, "étoile de plus pour débloquer"},
        {"Russian", "lbBuySongStar", 2, "звезды до открытия"},
        {"Russian", "lbBuySongStar", 5, "звёзд до открытия"},
        {"Russian", "lbBuySongStar", 21, "звезда до открытия"},
        {"Japanese", "lbBuySongStar", 1, "個の星でアンロック"},
        {"English", "ads_video_reward", 1, "Watch a video to get 1 diamond"},
        {"English", "ads_video_reward", 10, "Watch a video to get 10 diamonds"},
        {"German", "ads_video_reward", 1, "Sieh dir ein Video an und erhalte 1 Diamant"},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(texts.SetLanguage(c.language)) << c.language;
        EXPECT_EQ(texts.GetCounted(c.key, c.count), c.text) << c.language << " " << c.key << " " << c.count;
    }
}

}  // namespace
