// The high-contrast play field drawn by the desktop renderer (offscreen driver, software) and read
// back: every kind of tile is told apart by its shape or pattern, and the play screen's field turns
// plain and dark with strong column separators. ORVANE_STAGE_SHOT_FOLDER=<folder> keeps the frames.

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "engine/world.h"
#include "gameplay/field_contrast.h"
#include "gameplay/in_game_ui_controller.h"
#include "gameplay/note_simple.h"
#include "gameplay/play_scene.h"
#include "platform/sdl/sdl_platform.h"
#include "ui/accessibility.h"

namespace {

using namespace Kesto::Orvane;
using Engine::Color;

::testing::AssertionResult Near(Color got, Color want, float tolerance = 0.06f) {
    if (std::fabs(got.r - want.r) <= tolerance && std::fabs(got.g - want.g) <= tolerance &&
        std::fabs(got.b - want.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "rgb(" << got.r * 255 << ", " << got.g * 255 << ", " << got.b * 255
                                         << ") expected rgb(" << want.r * 255 << ", " << want.g * 255 << ", "
                                         << want.b * 255 << ")";
}

bool Light(Color c) { return c.r > 0.8f && c.g > 0.8f && c.b > 0.8f; }

class HighContrastRender : public ::testing::Test {
protected:
    void SetUp() override {
        std::string error;
        platform = Sdl::Platform::Create(Sdl::PlatformOptions::Offscreen(1080, 1920), error);
        ASSERT_NE(platform, nullptr) << error;
        Engine::WorldOptions options;
        options.graphics = &platform->GetGraphics();
        world = std::make_unique<Engine::World>(options);
    }
    void TearDown() override {
        world.reset();
        platform.reset();
    }

    const Sdl::Image& Capture(const char* name) {
        Sdl::Graphics& graphics = platform->GetGraphics();
        graphics.CaptureNextFrame();
        world->Step();
        const Sdl::Image* frame = graphics.CapturedFrame();
        EXPECT_NE(frame, nullptr);
        if (const char* folder = std::getenv("ORVANE_STAGE_SHOT_FOLDER")) {
            std::string error;
            Sdl::Platform::SavePng(*frame, std::filesystem::path(folder) / (std::string(name) + ".png"), error);
        }
        return *frame;
    }

    // A bare field with one of each kind of tile in the bottom two rows.
    void BuildField() {
        world->RegisterScene("Field", [this](Engine::Node& root) {
            Engine::Node& fieldNode = root.AddChild("NoteField");
            field = &fieldNode.AddComponent<InGameUIController>();
            Engine::Node& backdrop = fieldNode.AddChild("ContrastBackdrop");
            backdrop.SetDrawOrder(-1);
            backdrop.AddComponent<FieldContrastBackdrop>().field = field;
            Engine::Node& line = field->LineRoot();
            auto place = [&](Engine::Node& node, int column, float y) {
                node.transform.position = {272.0f * static_cast<float>(column), y};
            };
            Engine::Node& shortNode = line.AddChild("Short");
            place(shortNode, 0, 0.0f);
            shortNode.AddComponent<NoteSimple>();
            Engine::Node& playedNode = line.AddChild("Played");
            place(playedNode, 0, 480.0f);
            playedNode.AddComponent<NoteSimple>().isFinish = true;
            Engine::Node& longNode = line.AddChild("Long");
            place(longNode, 1, 0.0f);
            longNode.AddComponent<NoteMulti>().height = 960;
            Engine::Node& bonusNode = line.AddChild("Bonus");
            place(bonusNode, 2, 0.0f);
            bonusNode.AddComponent<NoteBonus>();
            Engine::Node& dieNode = line.AddChild("NoteDie");
            place(dieNode, 3, 0.0f);
            dieNode.AddComponent<NoteDie>().Setup(480.0f);
        });
        world->LoadScene("Field");
        world->Step();
    }

    Color At(const Sdl::Image& frame, float fieldX, float fieldY) const {
        const Engine::Vec2 p = field->FieldToScreen({fieldX, fieldY});
        return frame.At(static_cast<int>(p.x), static_cast<int>(p.y));
    }
    // Light/dark changes along a line across a tile at `fieldY`, from x0 to x1.
    int Changes(const Sdl::Image& frame, float x0, float x1, float fieldY) const {
        int changes = 0;
        bool last = Light(At(frame, x0, fieldY));
        for (float x = x0; x <= x1; x += 2.0f) {
            const bool now = Light(At(frame, x, fieldY));
            changes += now != last;
            last = now;
        }
        return changes;
    }

    std::unique_ptr<Sdl::Platform> platform;
    std::unique_ptr<Engine::World> world;
    InGameUIController* field = nullptr;
};

TEST_F(HighContrastRender, EveryKindOfTileDiffersInShapeOrPattern) {
    Ui::Accessibility::SetHighContrast(true);
    BuildField();
    const Sdl::Image& frame = Capture("high_contrast_tiles");

    // Field: plain and dark, with a strong separator between the columns.
    EXPECT_TRUE(Near(At(frame, 136.0f, 1200.0f), Contrast::BACKDROP)) << "empty field";
    EXPECT_TRUE(Near(At(frame, 272.0f, 1200.0f), Contrast::SEPARATOR)) << "column separator";

    // Short tile: solid, no pattern across it.
    EXPECT_TRUE(Near(At(frame, 136.0f, 240.0f), Contrast::TILE)) << "short tile";
    EXPECT_EQ(Changes(frame, 30.0f, 242.0f, 300.0f), 0) << "short tile is plain";

    // Played tile: hollow, a thin frame round a dark middle.
    EXPECT_TRUE(Near(At(frame, 136.0f, 480.0f + 240.0f), Contrast::BACKDROP)) << "played tile is hollow";
    EXPECT_TRUE(Near(At(frame, 136.0f, 480.0f + Contrast::GAP + Contrast::THIN * 0.5f), Contrast::PLAYED))
        << "played tile's frame";

    // Long tile: stripes across its body, a solid head, a bold frame.
    EXPECT_GE(Changes(frame, 272.0f + 30.0f, 272.0f + 242.0f, 600.0f), 4) << "long tile is striped";
    EXPECT_EQ(Changes(frame, 272.0f + 30.0f, 272.0f + 242.0f, 80.0f), 0) << "long tile's head is solid";
    EXPECT_TRUE(Near(At(frame, 272.0f + Contrast::GAP + 4.0f, 600.0f), Contrast::TILE)) << "long tile's frame";

    // Bonus tile: a diamond standing on its point with a dark centre; the cell's corners stay empty.
    const float bx = 544.0f + 136.0f;
    EXPECT_TRUE(Near(At(frame, bx, 240.0f), Contrast::DARK)) << "bonus centre";
    EXPECT_TRUE(Near(At(frame, bx - 80.0f, 240.0f), Contrast::BONUS)) << "bonus left point";
    EXPECT_TRUE(Near(At(frame, bx, 240.0f + 80.0f), Contrast::BONUS)) << "bonus top point";
    EXPECT_TRUE(Near(At(frame, bx - 90.0f, 240.0f + 90.0f), Contrast::BACKDROP)) << "no square corner";

    // Wrong touch: red crossed by a bold light X inside a light frame.
    const float dx = 816.0f;
    EXPECT_TRUE(Near(At(frame, dx + 136.0f, 240.0f), Contrast::MARK)) << "cross centre";
    const float inset = Contrast::GAP + Contrast::BOLD;  // the cross runs corner to corner inside the frame
    const Engine::Vec2 from{dx + inset, inset}, to{dx + 272.0f - inset, 480.0f - inset};
    EXPECT_TRUE(Near(At(frame, from.x + (to.x - from.x) * 0.25f, from.y + (to.y - from.y) * 0.25f), Contrast::MARK))
        << "cross arm";
    EXPECT_TRUE(Near(At(frame, dx + 60.0f, 240.0f), Contrast::WRONG)) << "red beside the cross";
    EXPECT_TRUE(Near(At(frame, dx + 136.0f, Contrast::GAP + 4.0f), Contrast::MARK)) << "marker frame";
}

TEST_F(HighContrastRender, TheSwitchOffKeepsTheThemedLook) {
    BuildField();
    const Sdl::Image& frame = Capture("themed_tiles");
    EXPECT_FALSE(Near(At(frame, 816.0f + 136.0f, 240.0f), Contrast::MARK)) << "no cross on the wrong-touch marker";
    EXPECT_GT(At(frame, 816.0f + 136.0f, 240.0f).r, 0.6f) << "the plain red marker";
    EXPECT_EQ(Changes(frame, 272.0f + 30.0f, 272.0f + 242.0f, 600.0f), 0) << "no stripes";
    // Switching on takes effect at the next frame.
    Ui::Accessibility::SetHighContrast(true);
    EXPECT_TRUE(Near(At(Capture("switched_on"), 816.0f + 136.0f, 240.0f), Contrast::MARK));
}

TEST_F(HighContrastRender, PlayScreenFieldIsPlainAndDarkOverTheTheme) {
    Ui::Accessibility::SetHighContrast(true);
    PlaySceneOptions options;
    options.storeID = "fur_elise";
    RegisterPlayScene(*world, options);
    world->LoadScene(PLAY_SCENE);
    for (int i = 0; i < 70; ++i) world->Step();
    const Sdl::Image& frame = Capture("high_contrast_play_screen");
    field = world->SceneRoot(PLAY_SCENE)->Find("NoteField")->GetComponent<InGameUIController>();
    const int emptyColumn = (field->startColumn + 2) % 4;
    EXPECT_TRUE(Near(At(frame, 272.0f * static_cast<float>(emptyColumn) + 136.0f, 240.0f), Contrast::BACKDROP));
    for (int column = 1; column < 4; ++column)
        EXPECT_TRUE(Near(At(frame, 272.0f * static_cast<float>(column), 1100.0f), Contrast::SEPARATOR)) << column;
    const NoteSimple& first = *field->ActiveNotes().front();
    EXPECT_TRUE(Near(At(frame, 272.0f * static_cast<float>(first.indexColumn) + 136.0f, first.Bottom() + 240.0f),
                     Contrast::TILE))
        << "the first tile";
}

}  // namespace
