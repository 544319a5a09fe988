// A run played through the note field: listening mode, failures, touch routing, long tiles, stars,
// continues, pause, generation and the frame's allocations.

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <set>

#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "gameplay/note_effects.h"
#include "gameplay/run_summary.h"
#include "tests/gameplay/play_fixture.h"
#include "tests/support/alloc_counter.h"

namespace Kesto::Orvane::Testing {
namespace {

constexpr float F = InGameUIController::FIELD_TO_SCENE;

using PlayRunTest = PlayFixture;

TEST_F(PlayRunTest, ListeningModePlaysTheWholeSongTwiceWithoutAMiss) {
    std::vector<TileSpec> tiles = Plain(9);
    tiles[3].type = TileType::LongNote;
    tiles[3].rows = 2.0f;
    tiles[5].gapBefore = 0.5f;
    tiles[6].subType = TileType::Dual;
    tiles[7].subType = TileType::Dual;
    Load(tiles);
    field->PlayAutoGame();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::AutoPlay);
    const float speed = gameplay->GetCurrentSpeed();
    EXPECT_FLOAT_EQ(speed, 2.0f);  // 120 beats a minute, one beat a tile: two rows a second

    bool failed = false;
    std::set<std::int32_t> completedLong;  // tile indices of long tiles whose hold completed
    const bool done = StepUntil(
        [&] {
            failed = failed || gameplay->CurrentGameStage() != GameState::AutoPlay;
            for (const NoteSimple* note : field->ActiveNotes())
                if (note->isLongNote && static_cast<const NoteMulti*>(note)->IsMoveCompleted())
                    completedLong.insert(note->tileIndex);
            return failed || gameplay->numTileConsumed >= 18;
        },
        30.0);
    ASSERT_TRUE(done);
    EXPECT_FALSE(failed);

    EXPECT_EQ(gameOvers, 0);
    EXPECT_EQ(Counter::GetQuantity(Counter::KeyScore), 0);
    EXPECT_EQ(gameplay->currentNumStar, 0);
    EXPECT_FLOAT_EQ(gameplay->GetCurrentSpeed(), speed);

    std::vector<int> expected;
    for (int pass = 0; pass < 2; ++pass)
        for (const TileSpec& planned : tiles) expected.push_back(planned.pitch);
    std::vector<int> sounded = SoundedKeys();
    sounded.resize(std::min(sounded.size(), expected.size()));
    EXPECT_EQ(sounded, expected);
    // The long tile completed its hold by itself in both passes.
    StepUntil(
        [&] {
            for (const NoteSimple* note : field->ActiveNotes())
                if (note->isLongNote && static_cast<const NoteMulti*>(note)->IsMoveCompleted())
                    completedLong.insert(note->tileIndex);
            return completedLong.count(12) > 0;
        },
        3.0);
    EXPECT_EQ(completedLong, (std::set<std::int32_t>{3, 12}));
}

TEST_F(PlayRunTest, ATouchBesideTheTilesWhileListeningIsNoMiss) {
    Load(Plain(12));
    field->PlayAutoGame();
    Step(30);
    const NoteSimple& tile = Active(2);
    Engine::Vec2 beside{0.0f, tile.Bottom() + 240.0f};
    for (int c = 0; c < 4; ++c) {
        beside.x = (static_cast<float>(c) + 0.5f) * InGameUIController::tileWidth;
        if (!world->Touches().OverlapPoint(field->FieldToScene(beside), Engine::LayerBit(NoteSimple::TILE_LAYER)))
            break;
    }
    ASSERT_FALSE(world->Touches().OverlapPoint(field->FieldToScene(beside), Engine::LayerBit(NoteSimple::TILE_LAYER)));
    ASSERT_TRUE(field->CheckGameOver([&] {
        TouchCover cover;
        cover.position = field->FieldToScreen(beside);
        return cover;
    }()));             // in play this touch would end the run
    TapField(beside);  // on the stop button, say
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::AutoPlay);
    EXPECT_EQ(field->LineRoot().Find("NoteDie"), nullptr);
}

TEST_F(PlayRunTest, AMissedTileEndsTheRunAfterTheCameraShowsItAgain) {
    for (const bool longTile : {false, true}) {
        std::vector<TileSpec> tiles = Plain(20);
        if (longTile) {
            tiles[0].type = TileType::LongNote;
            tiles[0].rows = 2.0f;
        }
        gameOvers = 0;
        Load(tiles);
        StartRun();
        ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
        NoteSimple& first = Active(0);
        const float accepted = longTile ? 700.0f : 480.0f;
        ASSERT_TRUE(StepUntil([&] { return gameplay->CurrentGameStage() == GameState::GameOver; }, 5.0));
        EXPECT_FALSE(first.GetFinish());
        EXPECT_LT(first.Bottom() + accepted, field->GetBottomPosition().y);  // passed the bottom untouched
        const float cameraAtMiss = field->CameraOffset().y;
        EXPECT_EQ(gameOvers, 0);
        EXPECT_EQ(plugin.Named("synth_noteOn").back().key, InGameUIController::PIANO_NOTE_GAME_OVER);

        Step(30);  // the camera has started moving back
        EXPECT_LT(field->CameraOffset().y, cameraAtMiss);
        ASSERT_TRUE(StepUntil([&] { return gameOvers == 1; }, 2.0));
        EXPECT_NEAR(field->CameraOffset().y, cameraAtMiss - accepted * F, 1e-3f) << longTile;
        EXPECT_GE(first.Bottom() + accepted, field->GetBottomPosition().y);  // on the screen again
        EXPECT_TRUE(first.IsClickable());
        EXPECT_EQ(gameplay->CurrentGameStage(), GameState::GameOver);
        Step(60);
        EXPECT_TRUE(first.visible);  // the blink ends shown
        EXPECT_EQ(gameOvers, 1);
        EXPECT_NEAR(field->CameraOffset().y, cameraAtMiss - accepted * F, 1e-3f);  // the field stands still
    }
}

struct WrongTouchCase {
    const char* name;
    float gapSeconds;   // silence between the first two tiles
    bool playFirst;     // the first tile is played before the touch
    float touchColumn;  // column of the touch (the first tile is in column 0)
    float touchY;       // field height of the touch
    bool fails;
};

class WrongTouchTest : public PlayFixture, public ::testing::WithParamInterface<WrongTouchCase> {};

TEST_P(WrongTouchTest, OnlyATouchBesideTheRowsTileFails) {
    const WrongTouchCase& c = GetParam();
    std::vector<TileSpec> tiles = Plain(12);
    tiles[1].gapBefore = c.gapSeconds;
    Load(tiles);
    StartRun();
    ASSERT_EQ(Active(0).Left(), 0.0f);
    if (c.playFirst) {
        TapField(Middle(Active(0)));
        ASSERT_TRUE(Active(0).GetFinish());
    }
    const float bottom = field->GetBottomPosition().y;
    Engine::LogCapture log;
    TapField({(c.touchColumn + 0.5f) * InGameUIController::tileWidth, bottom + c.touchY});
    EXPECT_EQ(gameplay->CurrentGameStage() == GameState::GameOver, c.fails) << c.name;
    if (c.fails) {
        // The red marker covers the touched column in the row of the touch, for two seconds.
        const Engine::Node* marker = field->LineRoot().Find("NoteDie");
        ASSERT_NE(marker, nullptr) << c.name;
        EXPECT_EQ(marker->transform.position.x, c.touchColumn * InGameUIController::tileWidth) << c.name;
        EXPECT_EQ(marker->transform.position.y, Active(0).Bottom()) << c.name;
        const Engine::NodeId markerId = marker->Id();
        ASSERT_TRUE(StepUntil([&] { return gameOvers == 1; }, 2.0)) << c.name;
        // The camera brought the tile to play next to the bottom of the screen.
        const NoteSimple* next = field->GetLastNoteCanTouch();
        ASSERT_NE(next, nullptr);
        EXPECT_NEAR(next->Bottom(), field->GetBottomPosition().y, 1.0f) << c.name;
        EXPECT_NE(world->Find(markerId), nullptr) << c.name;
        Step(60);
        EXPECT_EQ(world->Find(markerId), nullptr) << c.name;
    } else {
        Step(30);
        EXPECT_EQ(gameOvers, 0) << c.name;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, WrongTouchTest,
    ::testing::Values(
        // The first tile's row spans 480..960; the screen's bottom has moved up a little since the start.
        WrongTouchCase{"beside a played tile in its row", 0.0f, true, 2.0f, 720.0f, true},
        WrongTouchCase{"beside the tile to play in its row", 0.0f, false, 3.0f, 720.0f, true},
        WrongTouchCase{"below the top of the start tile", 0.0f, true, 2.0f, 200.0f, false},
        WrongTouchCase{"in the gap between two rows", 0.5f, true, 2.0f, 1200.0f, false}),
    [](const auto& testInfo) {
        std::string name = testInfo.param.name;
        for (char& ch : name)
            if (!std::isalnum(static_cast<unsigned char>(ch))) ch = '_';
        return name;
    });

TEST_F(PlayRunTest, EitherTileOfADualPairMayBeTouchedFirst) {
    for (const bool rightFirst : {false, true}) {
        std::vector<TileSpec> tiles = Plain(12);
        tiles[0].subType = TileType::Dual;
        tiles[1].subType = TileType::Dual;
        tiles[1].gapBefore = -tiles[0].rows * 0.5f;  // both start together
        Load(tiles);
        StartRun();
        NoteSimple& left = Active(0);
        NoteSimple& right = Active(1);
        ASSERT_EQ(left.Bottom(), right.Bottom());
        ASSERT_EQ(right.indexColumn, 2);
        TapField(Middle(rightFirst ? right : left), 0);
        TapField(Middle(rightFirst ? left : right), 1);
        EXPECT_TRUE(left.GetFinish()) << rightFirst;
        EXPECT_TRUE(right.GetFinish()) << rightFirst;
        EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing) << rightFirst;
        // Out of order is ignored, not failed: the tile after the pair waits for its turn.
        TapField(Middle(Active(3)));
        EXPECT_FALSE(Active(3).GetFinish());
        EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    }
}

TEST_F(PlayRunTest, ALongTileScoresItsLengthWhenHeldToTheTopAndOneWhenLetGo) {
    for (const bool holdToTheEnd : {true, false}) {
        std::vector<TileSpec> tiles = Plain(12);
        tiles[0].type = TileType::LongNote;
        tiles[0].rows = 3.0f;
        Load(tiles);
        StartRun();
        auto& multi = static_cast<NoteMulti&>(Active(0));
        ASSERT_TRUE(multi.isLongNote);
        EXPECT_EQ(multi.data->score, 3);
        EXPECT_EQ(multi.height, 3 * 484);
        Down({100.0f, multi.Bottom() + 20.0f});
        Step();
        EXPECT_EQ(Counter::GetQuantity(Counter::KeyScore), 1);
        EXPECT_FLOAT_EQ(multi.cacheYHeight, 320.0f);          // the held part starts at least 320 high
        EXPECT_EQ(field->TouchEffects()->ActiveCount(), 1u);  // the glow follows the holding finger
        field->GetNode().SetActive(false);                    // the screen hidden and shown again keeps its effects
        field->GetNode().SetActive(true);
        EXPECT_EQ(multi.touchKeepEffect, field->TouchEffects());
        if (holdToTheEnd) {
            ASSERT_TRUE(StepUntil([&] { return multi.IsMoveCompleted(); }, 3.0));
            EXPECT_EQ(Counter::GetQuantity(Counter::KeyScore), 3);
            Up();
            Step();
        } else {
            Step(20);
            const float held = multi.cacheYHeight;
            EXPECT_GT(held, 320.0f);  // grew with the camera
            Up();
            Step(30);
            EXPECT_FLOAT_EQ(multi.cacheYHeight, held);
            EXPECT_FALSE(multi.IsMoveCompleted());
            EXPECT_EQ(Counter::GetQuantity(Counter::KeyScore), 1);
            EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
        }
        EXPECT_EQ(field->TouchEffects()->ActiveCount(), 0u);
    }
    // A finger 400 units up the tile starts the held part at 560.
    std::vector<TileSpec> tiles = Plain(12);
    tiles[0].type = TileType::LongNote;
    tiles[0].rows = 3.0f;
    Load(tiles);
    auto& multi = static_cast<NoteMulti&>(Active(0));
    multi.OnShowUIWhenPress({0.0f, multi.Bottom() + 400.0f});
    EXPECT_FLOAT_EQ(multi.cacheYHeight, 560.0f);
}

struct StarCase {
    int tiles;
    std::array<std::int32_t, 7> records;
    std::int32_t speedCount;
    std::array<int, 3> starAtPress;  // the touch that brings stars 1, 2 and 3
};

class StarTest : public PlayFixture, public ::testing::WithParamInterface<StarCase> {};

TEST_P(StarTest, StarsComeWithTheTouchAfterEachThirdOfTheSong) {
    const StarCase& c = GetParam();
    Load(Plain(c.tiles), 120.0f, 480.0f);
    for (int i = 0; i < 7; ++i) EXPECT_EQ(gameplay->starRecords[i], c.records[static_cast<std::size_t>(i)]) << i;
    EXPECT_EQ(gameplay->dataCountUsedInSpeedCalculating, c.speedCount);
    StartRun();
    std::array<int, 3> starAt{};
    int presses = 0;
    for (int frames = 0; gameplay->currentNumStar < 3 && frames < 3000;) {
        NoteSimple* next = field->GetLastNoteCanTouch();
        if (!next || next->Bottom() > field->GetBottomPosition().y + 1900.0f) {
            Step();
            ++frames;
            continue;
        }
        const std::int32_t before = gameplay->currentNumStar;
        next->Press(nullptr);
        ++presses;
        if (gameplay->currentNumStar != before) starAt[static_cast<std::size_t>(before)] = presses;
    }
    EXPECT_EQ(starAt, c.starAtPress);
    EXPECT_EQ(Counter::GetQuantity(Counter::KeyStar), 3);
    EXPECT_TRUE(gameplay->isIncreasingSpeed);  // the third star raises the speed
}

INSTANTIATE_TEST_SUITE_P(
    Songs, StarTest,
    ::testing::Values(StarCase{9, {3, 6, 9, 12, 18, 27, 900000}, 9, {4, 7, 10}},
                      StarCase{10, {3, 6, 10, 12, 20, 30, 1000000}, 9, {4, 7, 11}},
                      StarCase{11, {3, 6, 11, 12, 22, 33, 1100000}, 12, {4, 7, 12}},
                      // Shorter than three tiles: every star and crown still takes a tile more than the one before.
                      StarCase{1, {1, 2, 3, 4, 5, 6, 100000}, 0, {2, 3, 4}},
                      StarCase{2, {1, 2, 3, 4, 5, 6, 200000}, 3, {2, 3, 4}}));

TEST_F(PlayRunTest, StarsPassedDuringASpeedChangeComeOnePerScoreAfterIt) {
    Load(Plain(9), 120.0f, 480.0f);
    StartRun();
    gameplay->currentNumStar = 3;
    Counter::Count(Counter::KeyStar, 3);
    gameplay->numTileConsumed = 20;  // past the fourth (12) and fifth (18) thresholds
    gameplay->isIncreasingSpeed = true;
    gameplay->IncreaseAndShowScore(1);
    EXPECT_EQ(gameplay->currentNumStar, 3);
    gameplay->isIncreasingSpeed = false;
    gameplay->IncreaseAndShowScore(1);
    EXPECT_EQ(gameplay->currentNumStar, 4);
    EXPECT_FLOAT_EQ(gameplay->targetSpeed, gameplay->baseRunSpeed * 1.25f);
    gameplay->isIncreasingSpeed = false;
    gameplay->IncreaseAndShowScore(1);
    EXPECT_EQ(gameplay->currentNumStar, 5);
    gameplay->isIncreasingSpeed = false;
    gameplay->IncreaseAndShowScore(1);
    EXPECT_EQ(gameplay->currentNumStar, 5);  // the sixth waits for 27
}

TEST_F(PlayRunTest, ASongAtItsTopTempoFromTheStartNeverSpeedsUpButEarnsItsStars) {
    Load(Plain(9), 120.0f, 120.0f);
    StartRun();
    for (int presses = 0, frames = 0; presses < 14 && frames < 2000; ++frames) {
        NoteSimple* next = field->GetLastNoteCanTouch();
        if (next && next->Bottom() < field->GetBottomPosition().y + 1500.0f) {
            next->Press(nullptr);
            ++presses;
        }
        Step();
    }
    EXPECT_GE(gameplay->numTileConsumed, 14);
    // Three stars at 3, 6 and 9 tiles and the first crown at 12.
    EXPECT_EQ(gameplay->currentNumStar, 4);
    EXPECT_FLOAT_EQ(gameplay->GetCurrentSpeed(), 2.0f);
}

TEST_F(PlayRunTest, InvalidSpeedIncreasesAreRefusedWithAWarning) {
    Load(Plain(9), 120.0f, 480.0f);
    struct RampCase {
        float duration;
        float timeStep;
    };
    for (const RampCase& c : {RampCase{1.0f, 2.0f}, RampCase{3.0f, 0.0f}, RampCase{-1.0f, -2.0f}}) {
        Engine::LogCapture log;
        gameplay->IncreaseGameSpeed(2.0f, 3.0f, c.duration, c.timeStep);
        EXPECT_TRUE(log.Contains(Engine::LogLevel::Warning, "Invalid arguments when trying to increase game speed"))
            << c.duration << " " << c.timeStep;
        EXPECT_FLOAT_EQ(gameplay->GetCurrentSpeed(), 2.0f);
        EXPECT_FALSE(gameplay->isIncreasingSpeed);
    }
    // A target above the song's top speed stops there.
    StartRun();
    gameplay->IncreaseGameSpeed(2.0f, 100.0f, 0.5f, 0.1f);
    PlayAlong(120);
    EXPECT_FALSE(gameplay->isIncreasingSpeed);
    EXPECT_NEAR(gameplay->GetCurrentSpeed(), gameplay->maxRunSpeed, 6.0f / 5.0f * 0.1f + 1e-4f);
    EXPECT_GE(gameplay->GetCurrentSpeed(), gameplay->maxRunSpeed);
}

TEST_F(PlayRunTest, AShortSpeedTableTakesTheBuiltInValuesItLacks) {
    Load(Plain(9), 120.0f, 480.0f, std::make_shared<std::vector<float>>(std::vector<float>{1.0f, 1.2f}));
    EXPECT_FLOAT_EQ(gameplay->SpeedTableValue(1), 1.2f);
    EXPECT_FLOAT_EQ(gameplay->SpeedTableValue(4), 1.8f);
    EXPECT_FLOAT_EQ(gameplay->SpeedTableIncrement(), 0.05f);
    StartRun();
    gameplay->currentNumStar = 5;
    Counter::Count(Counter::KeyStar, 5);
    gameplay->numTileConsumed = 27;
    gameplay->IncreaseAndShowScore(1);
    EXPECT_EQ(gameplay->currentNumStar, 6);
    EXPECT_FLOAT_EQ(gameplay->targetSpeed, gameplay->baseRunSpeed * 1.8f);
}

TEST_F(PlayRunTest, ContinuesCostPowersOfTheBasePriceAndResumeWithTheNextTouch) {
    struct PriceCase {
        std::int32_t base;
        std::array<std::int32_t, 3> prices;
    };
    for (const PriceCase& c : {PriceCase{2, {2, 4, 8}}, PriceCase{3, {3, 9, 27}}, PriceCase{10, {10, 100, 1000}}}) {
        config->startingPriceToContinue = c.base;
        Load(Plain(12));
        for (int n = 0; n < 3; ++n) {
            EXPECT_TRUE(gameplay->CanContinue());
            EXPECT_EQ(gameplay->GetPriceForContinuePlaying(), c.prices[static_cast<std::size_t>(n)]) << c.base;
            gameplay->ContinueGame(false);
        }
        EXPECT_FALSE(gameplay->CanContinue());
    }
    config->startingPriceToContinue = 1000;
    gameplay->numContinue = 5;
    EXPECT_EQ(gameplay->GetPriceForContinuePlaying(), INT32_MAX);  // no wrap into a negative price
    // At 2 rows a second or less a continue plays on at the same speed, without a ramp.
    EXPECT_FLOAT_EQ(gameplay->GetCurrentSpeed(), 2.0f);
    EXPECT_FALSE(gameplay->isIncreasingSpeed);

    // Continue after a miss at a speed above 2: the speed drops to 2 and climbs back over 5 s.
    Load(Plain(30), 180.0f, 360.0f);
    StartRun();
    ASSERT_TRUE(PlayAlong(400, [&] { return gameplay->GetCurrentSpeed() >= 3.0f; }));
    ASSERT_TRUE(StepUntil([&] { return gameOvers == 1; }, 10.0));
    gameplay->ContinueGame(false);
    EXPECT_FLOAT_EQ(gameplay->GetCurrentSpeed(), 2.0f);
    Step(20);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::GameOver);
    Step(12);
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Continue);
    const float camera = field->CameraOffset().y;
    Step(30);
    EXPECT_EQ(field->CameraOffset().y, camera);  // still until the touch
    NoteSimple* next = field->GetLastNoteCanTouch();
    ASSERT_NE(next, nullptr);
    TapField(Middle(*next));
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_TRUE(next->GetFinish());
    Step(60);
    EXPECT_GT(gameplay->GetCurrentSpeed(), 2.0f);
    EXPECT_LT(gameplay->GetCurrentSpeed(), 3.0f);

    // In the listening mode there is no continue.
    Load(Plain(12));
    field->PlayAutoGame();
    EXPECT_FALSE(gameplay->CanContinue());
}

TEST_F(PlayRunTest, PauseStopsTheFieldAndTheNextTouchAfterResumingPlaysOn) {
    Load(Plain(30));
    StartRun();
    Step(10);
    Key(Engine::Key::Escape, true);
    Step();
    Key(Engine::Key::Escape, false);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Paused);
    const float camera = field->CameraOffset().y;
    Step(60);
    EXPECT_EQ(field->CameraOffset().y, camera);

    world->SetApplicationPaused(true);
    Step(5);
    world->SetApplicationPaused(false);
    Step(31);
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Continue);
    EXPECT_EQ(field->CameraOffset().y, camera);
    TapField(Middle(*field->GetLastNoteCanTouch()));
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    Step(10);
    EXPECT_GT(field->CameraOffset().y, camera);

    // An ended run is not brought back by the application pausing and resuming.
    ASSERT_TRUE(StepUntil([&] { return gameOvers == 1; }, 10.0));
    world->SetApplicationPaused(true);
    Step();
    world->SetApplicationPaused(false);
    Step(60);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::GameOver);
}

TEST_F(PlayRunTest, AReplayStartsAfreshWithTheSameTwelveAndTwelveTiles) {
    config->diamondChance = 1.0f;
    config->scoreToDropDiamond = 0;
    config->speedToDropDiamond = 0.0f;
    Load(Plain(6), 180.0f, 360.0f);
    StartRun();
    PlayAlong(900);
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    ASSERT_GT(gameplay->numTileConsumed, 20);
    ASSERT_FALSE(field->BonusTiles().empty());
    ASSERT_TRUE(StepUntil([&] { return gameOvers == 1; }, 10.0));

    gameplay->PrepareNewGame();
    world->ApplyStructureChanges();
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Initialized);
    EXPECT_EQ(gameplay->numTileConsumed, 0);
    EXPECT_EQ(gameplay->numTileGenerated, 12);
    EXPECT_EQ(Counter::GetQuantity(Counter::KeyScore), 0);
    EXPECT_EQ(field->CameraOffset().y, 0.0f);
    EXPECT_EQ(field->GetCountNoteActive(), 12u);
    EXPECT_TRUE(field->BonusTiles().empty());
    EXPECT_EQ(field->GetCountNoteActive() + field->PoolSize(false) + field->PoolSize(true), 24u);
    EXPECT_EQ(field->LineRoot().Find("bonus"), nullptr);
    EXPECT_TRUE(start->IsClickable() || start->GetNode().IsActiveSelf());
    StartRun();
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_TRUE(PlayAlong(120, [&] { return gameplay->numTileConsumed >= 3; }));
}

TEST_F(PlayRunTest, TilesStackInChangingColumnsAndTheSongRepeatsFurtherUp) {
    std::vector<TileSpec> tiles = Plain(5);
    tiles[2].type = TileType::LongNote;
    tiles[2].rows = 2.5f;
    tiles[4].gapBefore = 0.25f;
    Load(tiles);
    ASSERT_EQ(field->GetCountNoteActive(), 12u);
    EXPECT_EQ(Active(0).indexColumn, 0);
    EXPECT_EQ(Active(0).Bottom(), 480.0f);
    for (std::size_t i = 1; i < 12; ++i) {
        const NoteSimple& p = Active(i - 1);
        const NoteSimple& t = Active(i);
        EXPECT_NE(t.indexColumn, p.indexColumn) << i;
        float expected = p.Top();
        if (i % 5 == 0) expected += 1500.0f;                              // the song starts again
        if (i % 5 == 4) expected += 0.25f * gameplay->baseLocalRunSpeed;  // the rest before the fifth tile
        EXPECT_NEAR(t.Bottom(), expected, 0.01f) << i;
    }
    EXPECT_EQ(Active(2).height, 1210);  // 2.5 rows of 484, halves to even
    EXPECT_EQ(Active(2).data->score, 2);
    EXPECT_EQ(field->PoolSize(false) + field->PoolSize(true), 24u - 12u);
}

TEST_F(PlayRunTest, DiamondsDropOnlyAfterTheFirstPassAndPayOnce) {
    config->diamondChance = 1.0f;
    config->scoreToDropDiamond = 0;
    config->speedToDropDiamond = 0.0f;
    config->maxDiamondPerGame = 2;
    int diamonds = 0;
    gameplay->links.addBonus = [&](bool life) { diamonds += life ? 0 : 1; };
    Load(Plain(6));
    StartRun();
    for (int frames = 0; field->BonusTiles().empty() && gameplay->numTileGenerated < 40 && frames < 2000; ++frames) {
        NoteSimple* next = field->GetLastNoteCanTouch();
        if (next && next->Bottom() < field->GetBottomPosition().y + 1400.0f) next->Press(nullptr);
        Step();
    }
    ASSERT_EQ(field->BonusTiles().size(), 1u);
    NoteBonus& bonus = *field->BonusTiles().front();
    EXPECT_GT(bonus.tileIndex, 6);
    const auto partner = std::find_if(field->ActiveNotes().begin(), field->ActiveNotes().end(),
                                      [&](const NoteSimple* n) { return n->tileIndex == bonus.tileIndex; });
    ASSERT_NE(partner, field->ActiveNotes().end());
    EXPECT_EQ(std::abs(bonus.indexColumn - (*partner)->indexColumn), 2);
    TapField(Middle(bonus));
    TapField(Middle(bonus));
    EXPECT_EQ(diamonds, 1);
    // A picked diamond still takes the touches on it, so none falls through to its row as a wrong touch.
    EXPECT_EQ(
        world->Touches().OverlapPoint(field->FieldToScene(Middle(bonus)), Engine::LayerBit(NoteSimple::TILE_LAYER)),
        bonus.box);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
}

TEST_F(PlayRunTest, WhereAreasOverlapTheTileToPlayTakesTheTouch) {
    Load(Plain(20));
    StartRun();
    // Two consecutive tiles in neighbouring columns: the lower one's area reaches 25 units into the
    // upper one's column and 150 units into its row.
    std::size_t i = 0;
    while (i + 1 < field->GetCountNoteActive() && std::abs(Active(i).indexColumn - Active(i + 1).indexColumn) != 1) ++i;
    ASSERT_LT(i + 1, field->GetCountNoteActive());
    for (std::size_t k = 0; k <= i; ++k) Active(k).Press(nullptr);
    NoteSimple& lower = Active(i);
    NoteSimple& upper = Active(i + 1);
    const bool lowerOnTheLeft = lower.indexColumn < upper.indexColumn;
    const Engine::Vec2 touch{upper.Left() + (lowerOnTheLeft ? 10.0f : InGameUIController::tileWidth - 10.0f),
                             upper.Bottom() + 60.0f};
    ASSERT_EQ(world->Touches().OverlapPoint(field->FieldToScene(touch), Engine::LayerBit(NoteSimple::TILE_LAYER)),
              lower.box);  // the played tile's area is found first
    TapField(touch);
    EXPECT_TRUE(upper.GetFinish());
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
}

TEST_F(PlayRunTest, ADiamondBelowTheTileToPlayDoesNotTakeItsTouch) {
    int diamonds = 0;
    gameplay->links.addBonus = [&](bool) { ++diamonds; };
    Load(Plain(20));
    StartRun();
    Active(0).Press(nullptr);
    NoteSimple& next = Active(1);
    // A diamond one row below in the same column, its area found before the tile's.
    NoteBonus& bonus = field->CreateBonusTile(BonusType::Diamond);
    bonus.Setup(next.data, {0.0f, next.Bottom() - 480.0f - InGameUIController::fixStartHeight}, 99, next.indexColumn,
                480);
    next.GetNode().SetActive(false);
    next.GetNode().SetActive(true);
    const Engine::Vec2 touch{Middle(next).x, next.Bottom() + 60.0f};
    ASSERT_EQ(world->Touches().OverlapPoint(field->FieldToScene(touch), Engine::LayerBit(NoteSimple::TILE_LAYER)),
              bonus.box);
    TapField(touch);
    EXPECT_TRUE(next.GetFinish());
    EXPECT_TRUE(bonus.IsClickable());
    EXPECT_EQ(diamonds, 0);
    TapField(Middle(bonus));  // on its own the diamond takes the touch
    EXPECT_EQ(diamonds, 1);
}

TEST_F(PlayRunTest, TilesDrawWhereTheyAreAndAPlayedTileFades) {
    Load(Plain(20));
    StartRun();
    TapField(Middle(Active(0)));
    Step(10);
    // The alpha of the quad drawn over exactly this tile's screen rectangle, or -1.
    auto drawnAlpha = [&](const NoteSimple& note) {
        const Engine::Vec2 a = field->FieldToScreen({note.Left(), note.Bottom()});
        const Engine::Vec2 b = field->FieldToScreen({note.Left() + InGameUIController::tileWidth, note.Top()});
        const auto& vertices = world->GetDrawList().Vertices();
        for (std::size_t v = 0; v + 3 < vertices.size(); v += 4) {
            float left = 1e9f, right = -1e9f, top = 1e9f, bottom = -1e9f;
            for (std::size_t k = v; k < v + 4; ++k) {
                left = std::min(left, vertices[k].position.x);
                right = std::max(right, vertices[k].position.x);
                top = std::min(top, vertices[k].position.y);
                bottom = std::max(bottom, vertices[k].position.y);
            }
            if (std::fabs(left - std::min(a.x, b.x)) < 0.5f && std::fabs(right - std::max(a.x, b.x)) < 0.5f &&
                std::fabs(top - std::min(a.y, b.y)) < 0.5f && std::fabs(bottom - std::max(a.y, b.y)) < 0.5f)
                return vertices[v].color.a;
        }
        return -1.0f;
    };
    EXPECT_NEAR(drawnAlpha(Active(0)), 0.1f, 0.01f);
    EXPECT_NEAR(drawnAlpha(Active(1)), 1.0f, 0.01f);
}

TEST_F(PlayRunTest, ColumnKeysTouchTheLowestTileToPlayInTheirColumn) {
    Load(Plain(20));
    Step(61);
    Key(Engine::Key::D, true);  // nothing to play in column 0 yet but the first tile
    start->GetNode().SetActive(true);
    Step();
    Key(Engine::Key::D, false);
    Step();
    // The start tile is in a random column; its key starts the run.
    const Engine::Key keys[4] = {Engine::Key::D, Engine::Key::F, Engine::Key::J, Engine::Key::K};
    if (gameplay->CurrentGameStage() != GameState::Playing) {
        Key(keys[field->startColumn], true);
        Step();
        Key(keys[field->startColumn], false);
        Step();
    }
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    for (int n = 0; n < 6; ++n) {
        NoteSimple* next = field->GetLastNoteCanTouch();
        ASSERT_NE(next, nullptr);
        Key(keys[next->indexColumn], true);
        Step();
        Key(keys[next->indexColumn], false);
        Step();
        EXPECT_TRUE(next->GetFinish()) << n;
    }
    EXPECT_EQ(Counter::GetQuantity(Counter::KeyScore), 6);
    EXPECT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
}

TEST_F(PlayRunTest, NormalPlayAllocatesNothingPerFrame) {
    std::vector<TileSpec> tiles = Plain(16);
    for (TileSpec& t : tiles) t.withNote = false;  // the note audio is measured on its own
    tiles[4].type = TileType::LongNote;
    tiles[4].rows = 2.0f;
    Load(tiles, 180.0f, 360.0f);
    StartRun();
    PlayAlong(240);  // warm up: every pool, list and table has its room
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    const std::int32_t consumed = gameplay->numTileConsumed;
    ::Testing::AllocCounter::Begin();
    PlayAlong(360);
    const std::size_t allocations = ::Testing::AllocCounter::End();
    ASSERT_EQ(gameplay->CurrentGameStage(), GameState::Playing);
    EXPECT_GT(gameplay->numTileConsumed, consumed + 10);
    EXPECT_EQ(allocations, 0u);
}

TEST_F(PlayRunTest, ACorrectTouchIsJudgedByTheFingersHeight) {
    Load(Plain(20));
    StartRun();
    PerfectSystem* judge = PerfectSystem::Instance();
    ASSERT_NE(judge, nullptr);
    NoteSimple& first = Active(0);
    TapField({Middle(first).x, first.Bottom() + 10.0f});  // about on the line, 480 above the bottom
    EXPECT_EQ(judge->current, PerfectSystem::Effect_Perfect);
    NoteSimple& second = Active(1);
    TapField({Middle(second).x, second.Bottom() + 400.0f});  // more than 500 above the line
    EXPECT_EQ(judge->current, PerfectSystem::Effect_Cool);
    EXPECT_EQ(judge->shownCount[PerfectSystem::Effect_Perfect], 1);
    EXPECT_EQ(judge->shownCount[PerfectSystem::Effect_Cool], 1);
    EXPECT_EQ(judge->shownCount[PerfectSystem::Effect_Great], 0);
}

TEST_F(PlayRunTest, TheJudgementFollowsTheFingersHeightAboveTheLine) {
    struct JudgeCase {
        float heightAboveBottom;
        PerfectSystem::Effect effect;
    };
    for (const JudgeCase& c :
         {JudgeCase{480.0f, PerfectSystem::Effect_Perfect}, JudgeCase{679.0f, PerfectSystem::Effect_Perfect},
          JudgeCase{680.0f, PerfectSystem::Effect_Great}, JudgeCase{979.0f, PerfectSystem::Effect_Great},
          JudgeCase{980.0f, PerfectSystem::Effect_Cool}, JudgeCase{0.0f, PerfectSystem::Effect_Great}}) {
        EXPECT_EQ(PerfectSystem::Judge(1920.0f - c.heightAboveBottom), c.effect) << c.heightAboveBottom;
    }
}

TEST_F(PlayRunTest, TouchAreasWidenWithTheSpeedRatio) {
    std::vector<TileSpec> tiles = Plain(12);
    tiles[1].type = TileType::LongNote;
    tiles[1].rows = 2.0f;
    struct AreaCase {
        float ratio;
        Engine::Vec2 shortArea;
        Engine::Vec2 longArea;
    };
    for (const AreaCase& c :
         {AreaCase{1.0f, {322.0f, 680.0f}, {322.0f, 800.0f}}, AreaCase{1.2f, {386.4f, 728.0f}, {386.4f, 848.0f}},
          AreaCase{2.0f, {386.4f, 920.0f}, {386.4f, 1040.0f}}}) {
        Load(tiles);
        gameplay->speedRatio = c.ratio;
        field->ResetForNewGame();
        gameplay->numTileGenerated = 0;
        for (int i = 0; i < 12; ++i) gameplay->GenerateNextTile();
        EXPECT_NEAR(Active(0).box->size.x, c.shortArea.x, 0.01f) << c.ratio;
        EXPECT_NEAR(Active(0).box->size.y, c.shortArea.y, 0.01f) << c.ratio;
        EXPECT_NEAR(Active(1).box->size.x, c.longArea.x, 0.01f) << c.ratio;
        EXPECT_NEAR(Active(1).box->size.y, c.longArea.y, 0.01f) << c.ratio;
    }
}

// The summary of a headless run gives stars up to three and the crowns past them apart, as the screens do.
TEST_F(PlayRunTest, TheSummarySplitsTheCounterIntoStarsAndCrowns) {
    Load(Plain(9), 120.0f, 480.0f);
    StartRun();
    const FrameTimes times;
    for (const auto [counter, stars, crowns] : {std::array{0, 0, 0}, {2, 2, 0}, {3, 3, 0}, {4, 3, 1}, {6, 3, 3}}) {
        SCOPED_TRACE(counter);
        Counter::Clear();
        if (counter > 0) Counter::Count(Counter::KeyStar, counter);
        const Engine::Json::Value summary = RunSummary(*gameplay, times);
        EXPECT_EQ(summary["stars"], stars);
        EXPECT_EQ(summary["crowns"], crowns);
    }
}

}  // namespace
}  // namespace Kesto::Orvane::Testing
