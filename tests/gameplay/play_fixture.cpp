#include "tests/gameplay/play_fixture.h"

#include "engine/clock.h"
#include "engine/touch_area.h"

namespace Kesto::Orvane::Testing {

void PlainStart::Press(const TouchCover* touch) {
    if (touch) touchCover = *touch;
    if (!isClickable) return;
    field->isGameStarted = true;
    field->gameplay->StartGame();
    isClickable = false;
    GetNode().SetActive(false);
}

void PlainStart::ResetForNewGame() {
    GetNode().SetActive(true);
    isFinish = false;
    isClickable = true;
}

PlayFixture::PlayFixture() {
    world = std::make_unique<Engine::World>();
    world->Services().Register<Utils::IAudioPlugin>(&plugin);
    plugin.loaded = true;
    Engine::Node& root = world->Root().AddChild("MainGame");
    Engine::Node& fieldNode = root.AddChild("NoteField");
    field = &fieldNode.AddComponent<InGameUIController>();
    Engine::Node& startNode = root.AddChild("NoteStart");
    Engine::TouchArea& area = startNode.AddComponent<Engine::TouchArea>();
    area.size = {InGameUIController::tileWidth, InGameUIController::rowHeight};
    area.offset = {InGameUIController::tileWidth * 0.5f, InGameUIController::rowHeight * 0.5f};
    area.layer = NoteSimple::TILE_LAYER;
    start = &startNode.AddComponent<PlainStart>();
    field->SetStartTile(start);
    Engine::Node& runNode = root.AddChild("GamePlay");
    gameplay = &runNode.AddComponent<OrvaneGamePlay>();
    config = std::make_shared<GameConfigModel>();
    gameplay->config = config;
    gameplay->field = field;
    gameOverSubscription = gameplay->OnGameOver.Subscribe([this] { ++gameOvers; });
}

PlayFixture::~PlayFixture() {
    gameOverSubscription.Reset();
    world.reset();
}

std::vector<TileSpec> PlayFixture::Plain(int count) {
    std::vector<TileSpec> tiles(static_cast<std::size_t>(count));
    for (int i = 0; i < count; ++i) tiles[static_cast<std::size_t>(i)].pitch = 60 + i % 12;
    return tiles;
}

void PlayFixture::Load(const std::vector<TileSpec>& plan, float bpm, float maxBpm,
                       std::shared_ptr<std::vector<float>> speedTable) {
    auto song = std::make_shared<SongDataModel>();
    song->storeID = "test_song";
    song->name = "Test Song";
    song->version = 1;
    song->tickPerTile = 480;
    song->speedModifier = 1.0f;
    song->maxBPM = maxBpm > 0.0f ? maxBpm : bpm * 2.0f;
    song->speedPerStar =
        speedTable ? speedTable
                   : std::make_shared<std::vector<float>>(std::vector<float>{1.0f, 1.1f, 1.25f, 1.5f, 1.8f, 0.05f});
    auto level = std::make_shared<LevelDataModel>();
    level->songData = song;
    level->BPM = bpm;
    level->tickPerQuarterNote = 480;
    level->denominator = 2;
    const float secondsPerTile = 60.0f / bpm;
    auto tiles = std::make_shared<TileList>();
    float time = 0.0f;
    for (const TileSpec& planned : plan) {
        time += planned.gapBefore;
        TileData tile;
        tile.type = planned.type;
        tile.subType = planned.subType;
        tile.startTime = time;
        tile.durationInTicks = static_cast<std::int32_t>(planned.rows * 480.0f);
        tile.duration = planned.rows * secondsPerTile;
        if (planned.withNote) {
            NoteData note;
            note.nodeID = planned.pitch;
            note.timeAppear = time;
            note.duration = 0.2f;
            note.volume = 0.8f;
            tile.notes.push_back(note);
        }
        tiles->push_back(tile);
        time += tile.duration;
    }
    gameplay->Initialize();
    gameplay->SetLevelData(level);
    gameplay->listTilesData = tiles;
    gameplay->PrepareNewGame();
}

void PlayFixture::Step(int frames) {
    for (int i = 0; i < frames; ++i) world->Step(1.0f / 60.0f);
}

bool PlayFixture::StepUntil(const std::function<bool()>& done, double seconds) {
    const int frames = static_cast<int>(seconds * 60.0);
    for (int i = 0; i < frames; ++i) {
        if (done()) return true;
        Step();
    }
    return done();
}

void PlayFixture::Down(Engine::Vec2 fieldPoint, int finger) {
    const Engine::Vec2 screen = field->FieldToScreen(fieldPoint);
    fingerAt[static_cast<std::size_t>(finger)] = screen;
    world->GetInput().QueueTouch(finger, Engine::TouchPhase::Began, screen, 0.0);
}

void PlayFixture::Up(int finger) {
    world->GetInput().QueueTouch(finger, Engine::TouchPhase::Ended, fingerAt[static_cast<std::size_t>(finger)], 0.0);
}

void PlayFixture::TapField(Engine::Vec2 fieldPoint, int finger) {
    Down(fieldPoint, finger);
    Step();
    Up(finger);
    Step();
}

void PlayFixture::Key(Engine::Key key, bool down) { world->GetInput().QueueKey(key, down, 0.0); }

bool PlayFixture::PlayAlong(int frames, const std::function<bool()>& done) {
    for (int i = 0; i < frames; ++i) {
        if (done && done()) return true;
        NoteSimple* next = field->GetLastNoteCanTouch();
        if (next && next->Bottom() < field->GetBottomPosition().y + 500.0f) {
            Down(Middle(*next));
            Step();
            Up();
        }
        Step();
    }
    return done && done();
}

void PlayFixture::StartRun() {
    Step(61);
    TapField(Middle(*start));
}

Engine::Vec2 PlayFixture::Middle(const NoteSimple& note) {
    return {note.Left() + InGameUIController::tileWidth * 0.5f, note.Bottom() + InGameUIController::rowHeight * 0.5f};
}

std::vector<int> PlayFixture::SoundedKeys() const {
    std::vector<int> keys;
    for (const auto& call : plugin.calls)
        if (call.name == "synth_noteOn" || call.name == "pool_play") keys.push_back(call.key);
    return keys;
}

}  // namespace Kesto::Orvane::Testing
