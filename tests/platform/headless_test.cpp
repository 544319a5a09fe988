// The headless platform: the recording graphics' fixed text metric and image headers, and the runner
// stepping a real world exactly 1/60 s per frame with scripted input reaching touch areas.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/node.h"
#include "engine/touch_area.h"
#include "engine/world.h"
#include "platform/headless/headless_graphics.h"
#include "platform/headless/runner.h"

namespace {

struct TempFolder {
    std::filesystem::path path;
    TempFolder() {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvane-headless-XXXXXX").string();
        path = ::mkdtemp(pattern.data());
    }
    ~TempFolder() {
        std::error_code error;
        std::filesystem::remove_all(path, error);
    }
};

struct MeasureCase {
    const char* text;
    float size;
    float wrap;
    Engine::Vec2 expected;
};

TEST(HeadlessGraphics, MeasuresTextWithTheFixedMetric) {
    // 20 px text: every code point 10 px wide, every line 25 px high.
    const MeasureCase cases[] = {
        {"", 20, 0, {0, 0}},
        {"abcd", 20, 0, {40, 25}},
        {"h\xC3\xA9llo", 20, 0, {50, 25}},  // 5 code points in 6 bytes
        {"a\nbcd", 20, 0, {30, 50}},
        {"ab cd", 20, 30, {20, 50}},                     // breaks at the space
        {"ab cd", 20, 50, {50, 25}},                     // fits exactly on one line
        {"abcdefgh", 20, 30, {30, 75}},                  // a long word broken between code points
        {"one two three", 10, 40, {35, 25}},             // "one two", "three"
        {"\xE6\x97\xA5\xE6\x9C\xAC", 20, 10, {10, 50}},  // one CJK code point a line, never split inside
    };
    Headless::Graphics graphics;
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string("text '") + c.text + "' wrap " + std::to_string(c.wrap));
        const Engine::Vec2 size = graphics.MeasureText(0, c.size, c.text, c.wrap);
        EXPECT_FLOAT_EQ(size.x, c.expected.x);
        EXPECT_FLOAT_EQ(size.y, c.expected.y);
    }
}

// Japanese is written without spaces: its lines break between letters, never before a closing mark,
// a small kana or the long vowel mark, nor inside a katakana word, so a short Latin word before it does
// not leave a line of its own; a last line of one or two letters is balanced with the line before.
TEST(HeadlessGraphics, JapaneseBreaksBetweenLettersButNotBeforeClosingMarks) {
    struct Case {
        const char* text;
        std::vector<std::string> lines;  // at 10 code points a line
    };
    const Case cases[] = {
        {"MIDI ファイルを選ぶか、パスを入力", {"MIDI ファイルを", "選ぶか、パスを入力"}},
        {"ゲームを終了しますか。", {"ゲームを終了", "しますか。"}},
        {"「曲」を選んでください", {"「曲」を選ん", "でください"}},
        {"広告の動画を見てアンロック", {"広告の動画を見て", "アンロック"}},
        {"プログラミングコンテスト", {"プログラミングコンテ", "スト"}},  // a word longer than a line breaks
        {"one two three four", {"one two", "three four"}},               // Latin still breaks at spaces only
        {"abc de fg h", {"abc de", "fg h"}},                             // balanced in Latin too
        {"abcd efgh i", {"abcd efgh", "i"}},                             // unless the last line would be the wider
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Headless::Graphics::LayoutLines(20.0f, c.text, 100.0f), c.lines);
    }
}

TEST(HeadlessGraphics, TexturesAndFontsGetStableIdsAndFailuresAreReported) {
    TempFolder folder;
    // A PNG signature and IHDR chunk of a 3 x 5 image are all the headless loader reads.
    const unsigned char png[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D',
                                 'R',  0,   0,   0,   3,    0,    0,    0,    5, 8, 6, 0,  0,   0};
    const auto image = folder.path / "tile.png";
    std::ofstream(image, std::ios::binary).write(reinterpret_cast<const char*>(png), sizeof png);
    const auto notImage = folder.path / "notes.png";
    std::ofstream(notImage) << "not a picture";

    Headless::Graphics graphics;
    Engine::LogCapture log;
    const Engine::TextureInfo first = graphics.LoadTexture(image);
    EXPECT_NE(first.id, 0u);
    EXPECT_EQ(first.width, 3);
    EXPECT_EQ(first.height, 5);
    EXPECT_EQ(graphics.LoadTexture(image).id, first.id);

    EXPECT_EQ(graphics.LoadTexture(notImage).id, 0u);
    EXPECT_EQ(graphics.LoadTexture(folder.path / "missing.png").id, 0u);
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "notes.png"));
    EXPECT_TRUE(log.Contains(Engine::LogLevel::Error, "missing.png"));

    const std::uint8_t pixels[4] = {255, 0, 0, 255};
    const Engine::TextureInfo created = graphics.CreateTexture(1, 1, pixels);
    EXPECT_NE(created.id, 0u);
    EXPECT_NE(created.id, first.id);

    const Engine::FontId font = graphics.LoadFont(image);
    EXPECT_NE(font, 0u);
    EXPECT_EQ(graphics.LoadFont(image), font);
    EXPECT_NE(graphics.LoadFont(image, 1), font);
    EXPECT_EQ(graphics.LoadFont(folder.path / "missing.ttf"), 0u);
}

// Records, for every touch that begins, the frame it arrived on and whether it landed on the area.
class TouchRecorder : public Engine::Component {
public:
    struct Hit {
        std::uint64_t frame;
        int finger;
        bool onArea;
    };
    std::vector<Hit> began;
    std::vector<std::uint64_t> framesHeld;
    std::vector<std::uint64_t> keyFrames;
    std::vector<Engine::Vec2> lastPositions;
    Engine::TouchArea* area = nullptr;

    void Update(float) override {
        Engine::World& world = GetWorld();
        const std::uint64_t frame = world.GetTime().FrameCount();
        for (const Engine::Touch& touch : world.GetInput().Touches()) {
            if (touch.phase == Engine::TouchPhase::Began)
                began.push_back({frame, touch.fingerId, world.Touches().OverlapPoint(touch.position) == area});
            if (touch.phase == Engine::TouchPhase::Moved || touch.phase == Engine::TouchPhase::Ended)
                lastPositions.push_back(touch.position);
        }
        if (world.GetInput().IsFingerDown(3)) framesHeld.push_back(frame);
        if (world.GetInput().KeyDown(Engine::Key::D)) keyFrames.push_back(frame);
    }
};

class HeadlessRunnerTest : public ::testing::Test {
protected:
    Headless::Runner runner;
    TouchRecorder* recorder = nullptr;

    void BootTarget() {
        runner.Boot("Target", [this](Engine::Node& root) {
            Engine::Node& target = root.AddChild("Target");
            target.transform.position = {300.0f, 400.0f};
            Engine::TouchArea& area = target.AddComponent<Engine::TouchArea>();
            area.size = {200.0f, 100.0f};
            recorder = &target.AddComponent<TouchRecorder>();
            recorder->area = &area;
        });
        ASSERT_NE(recorder, nullptr);
    }
};

TEST_F(HeadlessRunnerTest, EveryFrameIsExactlyOneSixtiethOfASecond) {
    BootTarget();
    EXPECT_EQ(runner.FrameIndex(), 1u);
    EXPECT_DOUBLE_EQ(runner.Clock().Realtime(), 1.0 / 60.0);

    runner.RunFrames(59);
    const Engine::Time& time = runner.GetWorld().GetTime();
    EXPECT_EQ(runner.FrameIndex(), 60u);
    EXPECT_EQ(time.FrameCount(), 60u);
    EXPECT_NEAR(runner.Clock().Realtime(), 1.0, 1e-12);
    EXPECT_NEAR(time.GameTime(), 1.0, 1e-5);
    EXPECT_FLOAT_EQ(time.DeltaTime(), 1.0f / 60.0f);
    EXPECT_EQ(runner.GetGraphics().FramesRendered(), 60u);

    runner.RunSeconds(0.5);
    EXPECT_EQ(runner.FrameIndex(), 90u);
    EXPECT_NEAR(runner.Clock().Realtime(), 1.5, 1e-12);
}

TEST_F(HeadlessRunnerTest, RunUntilStopsWhenTheConditionHoldsOrTheTimeIsUp) {
    BootTarget();
    EXPECT_TRUE(runner.RunUntil([&] { return runner.FrameIndex() >= 40; }, 5.0));
    EXPECT_EQ(runner.FrameIndex(), 40u);

    EXPECT_TRUE(runner.RunUntil([] { return true; }, 1.0));
    EXPECT_EQ(runner.FrameIndex(), 40u);  // already true: no frame run

    EXPECT_FALSE(runner.RunUntil([] { return false; }, 0.25));
    EXPECT_EQ(runner.FrameIndex(), 55u);  // 0.25 s = 15 frames
}

TEST_F(HeadlessRunnerTest, ScriptedTouchesAndKeysArriveOnTheirFrames) {
    BootTarget();
    Headless::Script& script = runner.GetScript();
    script
        .Tap({300.0f, 400.0f}, 5)          // centre of the area
        .Tap({395.0f, 445.0f}, 6, 1)       // inside, near its corner
        .Tap({900.0f, 1500.0f}, 8, 2)      // far away
        .Hold({300.0f, 400.0f}, 10, 4, 3)  // down on frames 10..13
        .Drag({100.0f, 100.0f}, {700.0f, 100.0f}, 20, 3, 4)
        .Press(Engine::Key::D, 12);
    runner.RunFrames(30);

    ASSERT_EQ(recorder->began.size(), 5u);
    const TouchRecorder::Hit expected[] = {{5, 0, true}, {6, 1, true}, {8, 2, false}, {10, 3, true}, {20, 4, false}};
    for (std::size_t i = 0; i < std::size(expected); ++i) {
        SCOPED_TRACE("touch " + std::to_string(i));
        // Frame numbers of the script count the runner's steps from 0; the world counts frames from 1.
        EXPECT_EQ(recorder->began[i].frame, expected[i].frame + 1);
        EXPECT_EQ(recorder->began[i].finger, expected[i].finger);
        EXPECT_EQ(recorder->began[i].onArea, expected[i].onArea);
    }
    EXPECT_EQ(recorder->framesHeld, (std::vector<std::uint64_t>{11, 12, 13, 14}));
    EXPECT_EQ(recorder->keyFrames, (std::vector<std::uint64_t>{13}));
    ASSERT_FALSE(recorder->lastPositions.empty());
    EXPECT_EQ(recorder->lastPositions.back(), (Engine::Vec2{700.0f, 100.0f}));
    EXPECT_FALSE(script.HasPending());
}

}  // namespace
