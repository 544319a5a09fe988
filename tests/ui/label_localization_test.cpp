// Label layout (alignment, wrapping, shrink-to-fit) and localisation: every bound label re-texts when
// the language changes, and the reference font follows the language.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/log.h"
#include "engine/stored_settings.h"
#include "ui/accessibility.h"
#include "tests/ui/ui_test_world.h"
#include "ui/label.h"
#include "ui/localization.h"
#include "ui/reference_font.h"

namespace {

struct FitCase {
    const char* text;
    Engine::Vec2 box;
    bool wrap;
    float expected;
};

TEST(FitFontSize, LargestSizeThatFits) {
    // Fake metric: a glyph is half the size wide, a line one size high. "Hello world" is 11 glyphs.
    const FitCase cases[] = {
        {"Hello world", {400, 50}, false, 40},   // fits as set
        {"Hello world", {200, 50}, false, 36},   // 11 x 18 = 198
        {"Hello world", {200, 50}, true, 36},    // two wrapped lines would be too high
        {"Hello world", {120, 100}, true, 40},   // two lines of "Hello" / "world" fit
        {"Hello world", {120, 100}, false, 21},  // one line: 11 x 10.5 = 115.5
        {"Hi\nthere", {200, 60}, false, 30},     // two lines in 60 high
        {"Hello world", {20, 20}, false, 12},    // nothing fits: the minimum
    };
    UiTest::FakeGraphics graphics;
    for (const auto& c : cases)
        EXPECT_EQ(Ui::FitFontSize(graphics, 0, c.text, 40.0f, 12.0f, c.box, c.wrap), c.expected)
            << c.text << " in " << c.box.x << "x" << c.box.y << (c.wrap ? " wrapped" : "");
}

// Counts the sizes measured: each new size costs a real font its glyphs' loading.
class CountingGraphics : public UiTest::FakeGraphics {
public:
    Engine::Vec2 MeasureText(Engine::FontId font, float size, std::string_view text, float wrapWidth) override {
        ++measured;
        return FakeGraphics::MeasureText(font, size, text, wrapWidth);
    }
    int measured = 0;
};

TEST(FitFontSize, SameSizeAsEverySizeTriedInTurnWithFewMeasures) {
    // Against the plain search (every whole size from the largest down), over boxes from far too small
    // to large enough, one line and wrapped; unwrapped text grows in proportion to its size, so the
    // first guess lands next to the answer and at most five sizes are measured (halving 12 to 39 from
    // the start measures up to seven).
    const char* texts[] = {"0", "Hello world", "Tap the tiles as they reach the line"};
    for (const char* text : texts) {
        for (float height : {20.0f, 50.0f, 100.0f, 400.0f}) {
            for (float width = 10.0f; width <= 900.0f; width += 7.0f) {
                for (bool wrap : {false, true}) {
                    UiTest::FakeGraphics plain;
                    const auto fits = [&](float size) {
                        const Engine::Vec2 m = plain.MeasureText(0, size, text, wrap ? width : 0.0f);
                        return m.x <= width + 0.5f && m.y <= height + 0.5f;
                    };
                    float expected = 12.0f;
                    if (fits(40.0f)) {
                        expected = 40.0f;
                    } else {
                        for (int size = 39; size >= 12; --size) {
                            if (fits(static_cast<float>(size))) {
                                expected = static_cast<float>(size);
                                break;
                            }
                        }
                    }
                    CountingGraphics counting;
                    EXPECT_EQ(Ui::FitFontSize(counting, 0, text, 40.0f, 12.0f, {width, height}, wrap), expected)
                        << text << " in " << width << "x" << height << (wrap ? " wrapped" : "");
                    if (!wrap) {
                        EXPECT_LE(counting.measured, 5) << text << " in " << width << "x" << height;
                    }
                }
            }
        }
    }
}

class LabelTest : public UiTest::UiWorld {
protected:
    Ui::Label& MakeLabel(const char* name, Engine::Node* parent = nullptr) {
        Engine::Node& node = (parent ? *parent : world.Root()).AddChild(name);
        node.transform.position = {540, 960};
        auto& label = node.AddComponent<Ui::Label>();
        label.size = {400, 100};
        return label;
    }
    const Engine::DrawCommand* TextCommand(std::string_view text) {
        const auto& list = world.GetDrawList();
        for (const auto& c : list.Commands())
            if (c.kind == Engine::DrawCommand::Kind::Text && list.Text(c) == text) return &c;
        return nullptr;
    }
};

TEST_F(LabelTest, AFadingLabelNotLaidOutYetWaitsWhileTheFrameHasSpentItsTextTime) {
    Ui::Label& fading = MakeLabel("fading");
    fading.SetText("Fading");
    fading.color.a = 0.5f;
    Ui::Label& solid = MakeLabel("solid");
    solid.SetText("Solid");
    graphics.textTimeSpent = true;
    world.Step();
    EXPECT_EQ(TextCommand("Fading"), nullptr);
    EXPECT_NE(TextCommand("Solid"), nullptr) << "an opaque label never waits";
    graphics.textTimeSpent = false;
    world.Step();
    EXPECT_NE(TextCommand("Fading"), nullptr);
    // Laid out once, it is drawn in every frame; a new text is laid out anew, and waits again.
    graphics.textTimeSpent = true;
    world.Step();
    EXPECT_NE(TextCommand("Fading"), nullptr);
    fading.SetText("Other words");
    world.Step();
    EXPECT_EQ(TextCommand("Other words"), nullptr);
}

TEST_F(LabelTest, AlignmentPlacesTheMeasuredText) {
    Ui::Label& label = MakeLabel("title");
    label.SetText("Hello");  // 100 x 40 at size 40; the widget is -200..200 by -50..50
    struct Case {
        Engine::TextAlign align;
        Ui::VerticalAlign vertical;
        float x, y;
    };
    const Case cases[] = {
        {Engine::TextAlign::Left, Ui::VerticalAlign::Top, -200, -50},
        {Engine::TextAlign::Center, Ui::VerticalAlign::Middle, -50, -20},
        {Engine::TextAlign::Right, Ui::VerticalAlign::Bottom, 100, 10},
    };
    for (const auto& c : cases) {
        label.align = c.align;
        label.verticalAlign = c.vertical;
        const auto layout = label.ComputeLayout(&graphics);
        EXPECT_EQ(layout.box.x, c.x) << int(c.align);
        EXPECT_EQ(layout.box.y, c.y) << int(c.vertical);
        EXPECT_EQ(layout.textSize, (Engine::Vec2{100, 40}));
    }
}

TEST_F(LabelTest, WrappedShrunkTextIsDrawnInScreenPixels) {
    Ui::Label& label = MakeLabel("tip");
    label.GetNode().transform.scale = {2.0f, 2.0f};
    label.wrap = true;
    label.shrinkToFit = true;
    label.SetText(
        "one two three four five six seven eight nine ten eleven");  // three lines at size 40: too high for 400 x 100
    world.Step();
    const auto layout = label.ComputeLayout(&graphics);
    EXPECT_LT(layout.fontSize, 40.0f);
    EXPECT_LE(layout.textSize.y, 100.0f);
    EXPECT_EQ(layout.box.w, 400.0f);  // wrapped at the widget's width
    const Engine::DrawCommand* text = TextCommand("one two three four five six seven eight nine ten eleven");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->fontSize, layout.fontSize * 2.0f);
    EXPECT_EQ(text->rect.w, 800.0f);
    EXPECT_EQ(text->rect.x, 540.0f - 400.0f);
}

TEST_F(LabelTest, TextSizeGrowsEachLabelAsFarAsItsBoxAllows) {
    struct Case {
        const char* what;
        const char* text;
        Engine::Vec2 box;
        bool wrap, shrink;
        float at100, at150;
    };
    // Fake metric at size 40: "ABCD" is 80 x 40.
    const Case cases[] = {
        {"room to spare", "ABCD", {400, 100}, false, false, 40, 60},
        {"held by its height", "ABCD", {400, 45}, false, false, 40, 45},
        {"held by its width", "ABCD", {100, 100}, false, false, 40, 50},
        {"already too small: never below its size", "ABCDEFGH", {100, 40}, false, false, 40, 40},
        {"shrinking label keeps what fits", "ABCDEFGH", {120, 100}, false, true, 30, 30},
        {"wrapping label breaks the line to grow", "AB CD", {100, 200}, true, false, 40, 60},
    };
    for (const Case& c : cases) {
        Ui::Label& label = MakeLabel(c.what);
        label.size = c.box;
        label.wrap = c.wrap;
        label.shrinkToFit = c.shrink;
        label.SetText(c.text);
        Ui::Accessibility::SetTextScalePercent(100);
        const auto normal = label.ComputeLayout(&graphics);
        EXPECT_EQ(normal.fontSize, c.at100) << c.what;
        Ui::Accessibility::SetTextScalePercent(150);
        const auto large = label.ComputeLayout(&graphics);
        EXPECT_EQ(large.fontSize, c.at150) << c.what;
        if (normal.textSize.x <= c.box.x && normal.textSize.y <= c.box.y) {
            EXPECT_LE(large.textSize.x, c.box.x) << c.what;
            EXPECT_LE(large.textSize.y, c.box.y) << c.what;
        }
        label.GetNode().SetActive(false);
    }
    // Text drawn outside labels follows the same rule.
    EXPECT_EQ(Ui::ScaledFontSize(&graphics, 0, "ABCD", 40.0f, {400, 100}), 60.0f);
    EXPECT_EQ(Ui::ScaledFontSize(&graphics, 0, "ABCD", 40.0f, {100, 100}), 50.0f);
    EXPECT_EQ(Ui::ScaledFontSize(nullptr, 0, "ABCD", 40.0f, {10, 10}), 60.0f);
}

TEST_F(LabelTest, TitlesOfOneListKeepOneSizeAndCutWhatDoesNotFit) {
    struct Case {
        const char* text;
        float at100;
        const char* shown100;  // "" when whole
        float at150;
        const char* shown150;
    };
    // Fake metric: a glyph is half the size wide. A box of 200: 10 glyphs at 40, 6 glyphs at 60. The
    // floor is 0.85 of the grown size: 34 at 100 %, 51 at 150 %, never below the 100 % size.
    const Case cases[] = {
        {"ABCD", 40, "", 60, ""},
        {"ABCDEFGHIJK", 36, "", 51, "ABCDEF\u2026"},  // would fit at 36 at 150 %: cut at the floor instead
        {"ABCDE FGHIJKLMNOP", 34, "ABCDE FGHI\u2026", 51, "ABCDE\u2026"},  // the space before the cut goes
    };
    for (const Case& c : cases) {
        Ui::Label& label = MakeLabel(c.text);
        label.size = {200, 100};
        label.wrap = false;
        label.shrinkToFit = true;
        label.minFontShare = 0.85f;
        label.ellipsis = true;
        label.SetText(c.text);
        Ui::Accessibility::SetTextScalePercent(100);
        const auto normal = label.ComputeLayout(&graphics);
        EXPECT_EQ(normal.fontSize, c.at100) << c.text;
        EXPECT_EQ(normal.shown, c.shown100) << c.text;
        EXPECT_LE(normal.textSize.x, 200.0f) << c.text;
        Ui::Accessibility::SetTextScalePercent(150);
        const auto large = label.ComputeLayout(&graphics);
        EXPECT_EQ(large.fontSize, c.at150) << c.text;
        EXPECT_EQ(large.shown, c.shown150) << c.text;
        EXPECT_LE(large.textSize.x, 200.0f) << c.text;
        label.GetNode().SetActive(false);
    }
    // What is drawn is the cut line.
    Ui::Label& title = MakeLabel("title");
    title.size = {200, 100};
    title.shrinkToFit = true;
    title.minFontShare = 0.85f;
    title.ellipsis = true;
    title.SetText("ABCDEFGHIJKLMNOP");
    world.Step();
    EXPECT_NE(TextCommand("ABCDEF\u2026"), nullptr);
    Ui::Accessibility::SetTextScalePercent(100);
}

TEST_F(LabelTest, AShareFloorGivesWayWhereTheTextWouldNotFitAtIt) {
    // A wrapping caption with no ellipsis: it may shrink below its share rather than leave its box.
    Ui::Label& label = MakeLabel("caption");
    label.size = {100, 40};
    label.wrap = true;
    label.shrinkToFit = true;
    label.minFontShare = 0.8f;
    label.SetText("ABCDEFGH");  // fits one line at 25
    const auto layout = label.ComputeLayout(&graphics);
    EXPECT_EQ(layout.fontSize, 25.0f);
    EXPECT_TRUE(layout.shown.empty());
}

TEST_F(LabelTest, ChangingTheTextSizeRedrawsEveryLabelAtOnce) {
    Ui::Label& a = MakeLabel("a");
    a.SetText("First");
    Ui::Label& b = MakeLabel("b");
    b.SetText("Second");
    b.GetNode().transform.position = {540, 400};
    world.Step();
    ASSERT_NE(TextCommand("First"), nullptr);
    EXPECT_EQ(TextCommand("First")->fontSize, 40.0f);
    Ui::Accessibility::SetTextScale(1.2f);
    world.Step();
    EXPECT_EQ(TextCommand("First")->fontSize, 48.0f);
    EXPECT_EQ(TextCommand("Second")->fontSize, 48.0f);
}

const char* const TABLE =
    "KEY,English,French,Arabic\n"
    "lbYesBtn,Yes,Oui,\xD9\x86\xD8\xB9\xD9\x85\n"
    "lbNoBtn,No,Non,\n"
    "exitTitle,\"Quit, really?\",Quitter ?,\n";

TEST_F(LabelTest, EveryBoundLabelRetextsOnLanguageChange) {
    auto& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv(TABLE));
    EXPECT_EQ(localization.Language(), "English");  // the first language until one is chosen

    Ui::Label& yes = MakeLabel("yes");
    Ui::Label& no = MakeLabel("no");
    Ui::Label& asleep = MakeLabel("asleep");
    Ui::Label& fixed = MakeLabel("fixed");
    yes.SetKey("lbYesBtn");
    no.SetKey("lbNoBtn");
    asleep.SetKey("exitTitle");
    fixed.SetKey("lbNoBtn");
    fixed.SetText("Score 12");  // a text set by code drops the key
    asleep.GetNode().SetActive(false);
    EXPECT_EQ(yes.Text(), "Yes");

    std::vector<std::string> announced;
    auto subscription = localization.languageChanged.Subscribe([&](const std::string& l) { announced.push_back(l); });
    EXPECT_TRUE(localization.SetLanguage("french"));
    EXPECT_EQ(localization.Language(), "French");
    EXPECT_EQ(yes.Text(), "Oui");
    EXPECT_EQ(no.Text(), "Non");
    EXPECT_EQ(fixed.Text(), "Score 12");
    asleep.GetNode().SetActive(true);
    EXPECT_EQ(asleep.Text(), "Quitter ?");

    EXPECT_TRUE(localization.SetLanguage("Arabic"));
    EXPECT_EQ(yes.Text(), "\xD9\x86\xD8\xB9\xD9\x85");
    EXPECT_EQ(no.Text(), "No");  // empty cell: the first language

    Engine::LogCapture log;
    EXPECT_FALSE(localization.SetLanguage("Klingon"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Unknown language: Klingon"));
    EXPECT_EQ(localization.Language(), "Arabic");
    EXPECT_EQ(announced, (std::vector<std::string>{"French", "Arabic"}));

    // A new table keeps the language when it has it and re-texts at once.
    ASSERT_TRUE(localization.LoadCsv("KEY,English,Arabic\nlbYesBtn,Yes!,Aiwa\n"));
    EXPECT_EQ(yes.Text(), "Aiwa");
    ASSERT_TRUE(localization.LoadCsv("KEY,English\nlbYesBtn,Yes!\n"));
    EXPECT_EQ(localization.Language(), "English");
    EXPECT_EQ(yes.Text(), "Yes!");
    EXPECT_EQ(no.Text(), "lbNoBtn");  // no longer in the table: the key
}

TEST_F(LabelTest, LabelShownBeforeTheTableLoadsRetextsWhenItDoes) {
    Ui::Label& early = MakeLabel("splash");
    early.SetKey("lbYesBtn");
    EXPECT_EQ(early.Text(), "lbYesBtn");
    ASSERT_TRUE(Ui::Localization::Instance().LoadCsv(TABLE));
    EXPECT_EQ(early.Text(), "Yes");
}

TEST_F(LabelTest, ChosenLanguageIsStoredAndComesBackWithTheNextTable) {
    auto& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv(TABLE));
    ASSERT_TRUE(localization.SetLanguage("Arabic"));
    EXPECT_EQ(world.Settings().GetString(Ui::Localization::LANGUAGE_SETTING), "Arabic");
    localization.GetNode().Destroy();  // a later run: a fresh service, the same stored settings
    world.Step();
    auto& next = Ui::Localization::Instance();
    ASSERT_TRUE(next.Languages().empty());  // fresh: no table yet
    ASSERT_TRUE(next.LoadCsv(TABLE));
    EXPECT_EQ(next.Language(), "Arabic");

    world.Settings().SetString(Ui::Localization::LANGUAGE_SETTING, "Klingon");  // not in the table
    next.GetNode().Destroy();
    world.Step();
    ASSERT_TRUE(Ui::Localization::Instance().LoadCsv(TABLE));
    EXPECT_EQ(Ui::Localization::Instance().Language(), "English");
}

TEST_F(LabelTest, ReferenceFontFollowsTheLanguage) {
    auto& fonts = Ui::ReferenceFont::Instance();
    auto& localization = Ui::Localization::Instance();
    ASSERT_TRUE(localization.LoadCsv(TABLE));
    const Engine::FontId latin = 11, arabic = 12, own = 99;
    fonts.Replace(latin);
    fonts.SetLanguageFont("Arabic", arabic);

    Ui::Label& bound = MakeLabel("bound");
    bound.SetKey("lbYesBtn");
    Ui::Label& pinned = MakeLabel("pinned");
    pinned.GetNode().transform.position = {540, 300};
    pinned.font = own;
    pinned.SetText("Orvane");

    ASSERT_TRUE(localization.SetLanguage("Arabic"));
    world.Step();
    const Engine::DrawCommand* text = TextCommand("\xD9\x86\xD8\xB9\xD9\x85");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->font, arabic);
    ASSERT_NE(TextCommand("Orvane"), nullptr);
    EXPECT_EQ(TextCommand("Orvane")->font, own);

    ASSERT_TRUE(localization.SetLanguage("French"));
    world.Step();
    ASSERT_NE(TextCommand("Oui"), nullptr);
    EXPECT_EQ(TextCommand("Oui")->font, latin);  // a language without its own font uses the replaced one
}

}  // namespace
