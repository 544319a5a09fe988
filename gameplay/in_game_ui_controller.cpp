#include "gameplay/in_game_ui_controller.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <string>
#include <string_view>

#include "audio/midi_player.h"
#include "data/message.h"
#include "data/message_bus.h"
#include "engine/input.h"
#include "engine/log.h"
#include "engine/random.h"
#include "engine/world.h"
#include "gameplay/orvane_game_play.h"
#include "ui/ui_input.h"

namespace Kesto::Orvane {

namespace {

TouchCover::Phase PhaseOf(Engine::TouchPhase phase) {
    switch (phase) {
        case Engine::TouchPhase::Began: return TouchCover::Began;
        case Engine::TouchPhase::Moved: return TouchCover::Moved;
        case Engine::TouchPhase::Stationary: return TouchCover::Stationary;
        case Engine::TouchPhase::Ended: return TouchCover::Ended;
        case Engine::TouchPhase::Canceled: return TouchCover::Canceled;
    }
    return TouchCover::Canceled;
}

// The play columns' keys: whatever physical keys the player bound (D F J K at first) and controller buttons.
constexpr Engine::Key COLUMN_KEYS[4] = {Engine::Key::Column1, Engine::Key::Column2, Engine::Key::Column3,
                                        Engine::Key::Column4};
constexpr float FIELD_WIDTH = 4.0f * InGameUIController::tileWidth;

}  // namespace

InGameUIController::InGameUIController() {
    listNoteActive.reserve(200);
    listBonusTiles.reserve(8);
    recycleBuffer.reserve(200);
    areaBuffer.reserve(64);
    poolNoteSimple.reserve(2 * maxCacheDefault);
    poolNoteMulti.reserve(2 * maxCacheDefault);
}

InGameUIController::~InGameUIController() = default;

// ---- geometry -----------------------------------------------------------------------------------

Engine::Camera& InGameUIController::NoteCamera() const { return GetWorld().Camera(NOTE_LAYER); }

void InGameUIController::Awake() {
    Engine::Node& node = GetNode();
    node.renderLayer = NOTE_LAYER;
    Engine::Camera& camera = NoteCamera();
    camera.yUp = true;
    // Four columns fill the width of the view; one normal row is one scene unit.
    const float visibleWidth = FIELD_WIDTH * FIELD_TO_SCENE;
    camera.orthographicSize = visibleWidth / camera.Aspect() * 0.5f;
    cameraHome = {visibleWidth * 0.5f, camera.orthographicSize};
    camera.position = cameraHome;

    lineRoot = &node.AddChild("LineRoot");
    lineRoot->transform.scale = {FIELD_TO_SCENE, FIELD_TO_SCENE};
    poolRoot = &node.AddChild("PoolRoot");
    poolRoot->SetActive(false);
    effectRoot = &node.AddChild("TouchEffects");
    Engine::Node& effectNode = effectRoot->AddChild("TouchEffect");
    effectTemplate = &effectNode.AddComponent<NoteTouchEffect>();

    backgroundNode = &lineRoot->AddChild("FieldBackground");
    backgroundArea = &backgroundNode->AddComponent<Engine::TouchArea>();
    backgroundArea->layer = BACKGROUND_LAYER;
    RecycleTouchArea();
}

void InGameUIController::OnEnable() {
    const Engine::Camera& camera = NoteCamera();
    scale = screenRatioDefault / camera.Aspect();
    // Made once: long tiles on the field keep pointing at it while the screen is hidden and shown again.
    if (!noteTouchEffect) noteTouchEffect = std::make_unique<NoteTouchEffectManagement>(camera, *effectTemplate);
    if (gameplay && gameplay->config) {
        startToOverlap = gameplay->config->startSpeedToOverlap;
        maxSpeedOverlap = gameplay->config->maxSpeedOverlapRect;
        maxRect = gameplay->config->maxRectTouch;
    }
}

Engine::Vec2 InGameUIController::CameraOffset() const { return NoteCamera().position - cameraHome; }

Engine::Vec2 InGameUIController::ScreenToScene(Engine::Vec2 screen) const { return NoteCamera().ScreenToWorld(screen); }

Engine::Vec2 InGameUIController::FieldToScene(Engine::Vec2 fieldPoint) const {
    return lineRoot->LocalToWorld(fieldPoint);
}

Engine::Vec2 InGameUIController::FieldToScreen(Engine::Vec2 fieldPoint) const {
    return NoteCamera().WorldToScreen(FieldToScene(fieldPoint));
}

Engine::Vec2 InGameUIController::GetRootPositionHit(const TouchCover& touch) const {
    return lineRoot->WorldToLocal(ScreenToScene(touch.position));
}

Engine::Vec2 InGameUIController::GetBottomPosition() const {
    const Engine::Rect view = NoteCamera().VisibleWorld();
    return lineRoot->WorldToLocal({view.Right(), view.Bottom()});
}

Engine::Rect InGameUIController::TouchRect(Engine::Vec2 p1) const {
    const float speed = gameplay ? gameplay->currentRunSpeed : 0.0f;
    float t = 0.0f;
    if (maxSpeedOverlap > startToOverlap)
        t = std::clamp((speed - startToOverlap) / (maxSpeedOverlap - startToOverlap), 0.0f, 1.0f);
    else
        t = speed >= startToOverlap ? 1.0f : 0.0f;
    const Engine::Vec2 p2{p1.x + 0.001f, p1.y - maxRect * t};
    return {std::min(p1.x, p2.x), std::min(p1.y, p2.y), std::fabs(p2.x - p1.x), std::fabs(p2.y - p1.y)};
}

void InGameUIController::RecycleTouchArea() {
    // The background area covers the visible field and 100 units around it.
    const Engine::Vec2 bottom = lineRoot ? GetBottomPosition() : Engine::Vec2{};
    const float visibleHeight = NoteCamera().orthographicSize * 2.0f / FIELD_TO_SCENE;
    backgroundNode->transform.position = {0.0f, bottom.y};
    backgroundArea->size = {FIELD_WIDTH + 200.0f, visibleHeight + 200.0f};
    backgroundArea->offset = {FIELD_WIDTH * 0.5f, visibleHeight * 0.5f};
}

// ---- set-up and pools ---------------------------------------------------------------------------

void InGameUIController::SetStartTile(NoteStartBase* startTile) { startObj = startTile; }

void InGameUIController::Setup(OrvaneGamePlay& run) {
    gameplay = &run;
    if (run.config) {
        startToOverlap = run.config->startSpeedToOverlap;
        maxSpeedOverlap = run.config->maxSpeedOverlapRect;
        maxRect = run.config->maxRectTouch;
    }
    for (int i = 0; i < maxCacheDefault; ++i) {
        const std::string index = std::to_string(setupCount * maxCacheDefault + i);
        poolNoteSimple.push_back(&MakeSimple(("simple_" + index).c_str()));
        poolNoteMulti.push_back(&MakeMulti(("multi_" + index).c_str()));
    }
    ++setupCount;
    if (startObj) {
        const int r = GetWorld().GetRandom().Range(0, INT_MAX);
        startColumn = r % 4;
        Engine::Node& start = startObj->GetNode();
        start.SetParent(*lineRoot);
        start.transform.scale = {1.0f, 1.0f};
        start.transform.position = {tileWidth * static_cast<float>(startColumn), 0.0f};
        startObj->field = this;
        startObj->indexColumn = startColumn;
    }
}

NoteSimple& InGameUIController::MakeSimple(const char* name) {
    Engine::Node& node = poolRoot->AddChild(name);
    node.AddComponent<Engine::TouchArea>();
    NoteSimple& note = node.AddComponent<NoteSimple>();
    note.field = this;
    note.isLongNote = false;
    note.SetupInPool(*poolRoot);
    return note;
}

NoteMulti& InGameUIController::MakeMulti(const char* name) {
    Engine::Node& node = poolRoot->AddChild(name);
    node.AddComponent<Engine::TouchArea>();
    NoteMulti& note = node.AddComponent<NoteMulti>();
    note.field = this;
    note.isLongNote = true;
    note.SetupInPool(*poolRoot);
    note.touchKeepEffect = noteTouchEffect.get();
    return note;
}

NoteSimple& InGameUIController::PopSimple(const char* name) {
    if (poolNoteSimple.empty()) poolNoteSimple.push_back(&MakeSimple(name));
    NoteSimple* note = poolNoteSimple.front();
    poolNoteSimple.erase(poolNoteSimple.begin());
    return *note;
}

NoteMulti& InGameUIController::PopMulti(const char* name) {
    if (poolNoteMulti.empty()) poolNoteMulti.push_back(&MakeMulti(name));
    NoteMulti* note = poolNoteMulti.front();
    poolNoteMulti.erase(poolNoteMulti.begin());
    note->touchKeepEffect = noteTouchEffect.get();
    return *note;
}

void InGameUIController::PushToPool(NoteSimple& note) {
    note.Reset();
    if (note.isLongNote)
        poolNoteMulti.push_back(static_cast<NoteMulti*>(&note));
    else
        poolNoteSimple.push_back(&note);
}

NoteBonus& InGameUIController::CreateBonusTile(BonusType type) {
    Engine::Node& node = poolRoot->AddChild("bonus");
    node.AddComponent<Engine::TouchArea>();
    NoteBonus& bonus = node.AddComponent<NoteBonus>();
    bonus.field = this;
    bonus.isLongNote = false;
    bonus.poolRoot = poolRoot;
    bonus.bonusType = type;
    return bonus;
}

void InGameUIController::CreateNewNote(TileData& data, Engine::Vec2 spawnPos, std::int32_t tileIndex,
                                       std::int32_t column, std::int32_t tileHeight, bool withBonusTile,
                                       BonusType bonusType) {
    NoteSimple* note = nullptr;
    if (data.type == TileType::LongNote)
        note = &PopMulti("multi_buffer");
    else
        note = &PopSimple("simple_buffer");
    note->Setup(&data, spawnPos, tileIndex, column, tileHeight);
    auto found = std::find(listNoteActive.begin(), listNoteActive.end(), note);
    if (found != listNoteActive.end()) listNoteActive.erase(found);
    listNoteActive.push_back(note);
    if (withBonusTile) {
        NoteBonus& bonus = CreateBonusTile(bonusType);
        const std::int32_t bonusColumn = column - 2 < 0 ? column + 2 : column - 2;
        bonus.Setup(&data, spawnPos, tileIndex, bonusColumn, tileHeight);
        listBonusTiles.push_back(&bonus);
    }
}

void InGameUIController::ResetForNewGame() {
    NoteCamera().position = cameraHome;
    cameraMoving = false;
    failing = false;
    if (startObj) {
        startObj->GetNode().SetActive(true);
        startObj->ResetForNewGame();
    }
    for (NoteSimple* note : listNoteActive) PushToPool(*note);
    for (NoteBonus* bonus : listBonusTiles) bonus->GetNode().Destroy();
    gameStarted = false;
    listBonusTiles.clear();
    listNoteActive.clear();
    for (CoverSlot& slot : dicTouchCover) slot = CoverSlot{};
    keyHeld = {};
    cacheDeltaMove = {0.0f, 0.0f};
    if (!noteTouchEffect) noteTouchEffect = std::make_unique<NoteTouchEffectManagement>(NoteCamera(), *effectTemplate);
    noteTouchEffect->OnGameReset();
    RecycleTouchArea();
}

// ---- per frame ----------------------------------------------------------------------------------

void InGameUIController::OnProcessInputControl() {
    if (!canTouch) return;
    const auto touches = GetWorld().GetInput().Touches();
    const Ui::UiInput* ui = Ui::UiInput::TryInstance();
    for (const Engine::Touch& touch : touches) {
        // A finger on a button drawn over the field belongs to the button, not to a tile.
        if (ui && (touch.phase == Engine::TouchPhase::Began ? ui->HitTest(touch.position) != nullptr
                                                            : ui->IsFingerCaptured(touch.fingerId)))
            continue;
        CoverSlot* slot = CoverFor(touch.fingerId);
        if (!slot) continue;
        slot->cover.position = touch.position;
        slot->cover.phase = PhaseOf(touch.phase);
        slot->cover.timestamp = touch.timestamp;
        ProcessControlTouch(slot->cover);
    }
    ProcessKeys();
    if (touches.empty()) CoverFor(0);
}

void InGameUIController::ProcessKeys() {
    const Engine::Input& input = GetWorld().GetInput();
    // Keys are handled in the order they were pressed, as fingers are: two tiles played by two keys
    // within one frame are pressed in their order of play, whatever their columns.
    std::array<int, 4> order{0, 1, 2, 3};
    const auto stamp = [&input](int column) {
        const double t = input.KeyTimestamp(COLUMN_KEYS[column]);
        return std::isfinite(t) ? t : 0.0;
    };
    std::sort(order.begin(), order.end(), [&stamp](int a, int b) {
        const double ta = stamp(a);
        const double tb = stamp(b);
        return ta != tb ? ta < tb : a < b;
    });
    for (const int column : order) {
        const Engine::Key key = COLUMN_KEYS[column];
        const bool down = input.KeyDown(key);
        const bool up = input.KeyUp(key);
        if (!down && !up && !keyHeld[column]) continue;
        CoverSlot* slot = CoverFor(KEY_FINGER_BASE + column);
        if (!slot) continue;
        slot->cover.timestamp = input.KeyTimestamp(key);
        if (down) {
            keyPosition[column] = KeyTouchPosition(column);
            keyHeld[column] = true;
            slot->cover.position = keyPosition[column];
            slot->cover.phase = TouchCover::Began;
            ProcessControlTouch(slot->cover);
            slot = SlotOf(KEY_FINGER_BASE + column);
        }
        if (up) {
            keyHeld[column] = false;
            if (slot) {
                slot->cover.phase = TouchCover::Ended;
                ProcessControlTouch(slot->cover);
            }
        } else if (!down && slot) {
            slot->cover.position = keyPosition[column];
            slot->cover.phase = TouchCover::Stationary;
            ProcessControlTouch(slot->cover);
        }
    }
}

Engine::Vec2 InGameUIController::KeyTouchPosition(int column) const {
    const float x = (static_cast<float>(column) + 0.5f) * tileWidth;
    const NoteSimple* lowest = nullptr;
    auto consider = [&](const NoteSimple* note) {
        if (!note || !note->IsClickable() || note->indexColumn != column) return;
        if (!lowest || note->Bottom() < lowest->Bottom()) lowest = note;
    };
    if (startObj && startObj->GetNode().IsActiveInHierarchy()) consider(startObj);
    for (const NoteSimple* note : listNoteActive) consider(note);
    for (const NoteBonus* bonus : listBonusTiles) consider(bonus);
    const float y = lowest ? lowest->Bottom() + 60.0f : GetBottomPosition().y + rowHeight * 0.5f;
    return FieldToScreen({x, y});
}

void InGameUIController::ProcessUpdate(float speed) {
    Engine::Camera& camera = NoteCamera();
    const float before = camera.position.y;
    camera.position.y += speed * GetWorld().GetTime().DeltaTime();
    cacheDeltaMove = {0.0f, (camera.position.y - before) / FIELD_TO_SCENE};
    RecycleTouchArea();

    const bool listening = gameplay && gameplay->isListenThisSong;
    if (listening)
        for (NoteSimple* note : listNoteActive) note->FollowListening(cacheDeltaMove.y);

    const float b = GetBottomPosition().y;
    for (std::size_t i = 0; i < listNoteActive.size(); ++i) {
        NoteSimple* note = listNoteActive[i];
        if (note->GetFinish()) continue;
        if (note->GetTopHeightForPass() >= b) break;
        if (!listening) {
            gameplay->ChangeStatusToGameOver();
            failing = true;
            StartRoutine(MissedTileRoutine(note));
            return;
        }
        // The listening mode presses by itself, with no finger: its notes belong to now, and a long tile it
        // holds is no finger's (the mouse's finger 0 neither grows it nor ends it).
        note->PressedByListening();
    }

    recycleBuffer.clear();
    for (NoteSimple* note : listNoteActive) {
        if (!note->GetFinish()) continue;
        if (note->GetTopHeightForReset() >= b) break;
        recycleBuffer.push_back(note);
    }
    for (NoteSimple* note : recycleBuffer) {
        auto found = std::find(listNoteActive.begin(), listNoteActive.end(), note);
        if (found != listNoteActive.end()) listNoteActive.erase(found);
        PushToPool(*note);
        gameplay->GenerateNextTile();
    }
}

void InGameUIController::LateUpdate(float deltaTime) {
    if (!cameraMoving) return;
    moveElapsed += deltaTime;
    const float t = moveDuration > 0.0f ? std::min(1.0f, moveElapsed / moveDuration) : 1.0f;
    NoteCamera().position.y = moveFrom + moveBy * t * (2.0f - t);
    if (t >= 1.0f) cameraMoving = false;
    RecycleTouchArea();
}

void InGameUIController::MoveCameraBy(float sceneDeltaY, float seconds) {
    cameraMoving = true;
    moveFrom = NoteCamera().position.y;
    moveBy = sceneDeltaY;
    moveDuration = seconds;
    moveElapsed = 0.0f;
}

// ---- touches ------------------------------------------------------------------------------------

InGameUIController::CoverSlot* InGameUIController::SlotOf(std::int32_t fingerId) {
    for (CoverSlot& slot : dicTouchCover)
        if (slot.used && slot.cover.fingerId == fingerId) return &slot;
    return nullptr;
}

const InGameUIController::CoverSlot* InGameUIController::SlotOf(std::int32_t fingerId) const {
    for (const CoverSlot& slot : dicTouchCover)
        if (slot.used && slot.cover.fingerId == fingerId) return &slot;
    return nullptr;
}

InGameUIController::CoverSlot* InGameUIController::CoverFor(std::int32_t fingerId) {
    if (CoverSlot* slot = SlotOf(fingerId)) return slot;
    for (CoverSlot& slot : dicTouchCover) {
        if (slot.used) continue;
        slot = CoverSlot{};
        slot.used = true;
        slot.cover = TouchCover(fingerId);
        return &slot;
    }
    return nullptr;
}

NoteSimple* InGameUIController::NoteOfArea(const Engine::TouchArea& area) const {
    return area.GetNode().GetComponent<NoteSimple>();
}

void InGameUIController::ProcessControlTouch(TouchCover& touch) {
    if (!gameStarted || !gameplay) return;
    if (touch.phase == TouchCover::Moved || touch.phase == TouchCover::Stationary) {
        OnHoldTouch(touch);
        return;
    }
    if (touch.phase == TouchCover::Ended || touch.phase == TouchCover::Canceled) {
        ResetTouch(touch);
        return;
    }
    const Engine::Vec2 p1 = ScreenToScene(touch.position);
    Engine::TouchSpace& space = GetWorld().Touches();
    auto state = [this] { return gameplay->currentState; };
    // Areas reach beyond their rows and columns, so several may lie under the finger: the tile the order
    // of play asks for wins, then an untouched bonus tile, else the first found.
    space.OverlapBoxAll(TouchRect(p1), Engine::LayerBit(NoteSimple::TILE_LAYER), areaBuffer);
    Engine::TouchArea* area = areaBuffer.empty() ? nullptr : areaBuffer.front();
    Engine::TouchArea* bonusArea = nullptr;
    bool chosen = false;
    for (Engine::TouchArea* candidate : areaBuffer) {
        const NoteSimple* note = NoteOfArea(*candidate);
        if (!note || !note->IsClickable()) continue;
        if (note->IsBonusTile()) {
            if (!bonusArea) bonusArea = candidate;
            continue;
        }
        if (note == startObj ? state() != GameState::Playing : CanTouchNote(*note)) {
            area = candidate;
            chosen = true;
            break;
        }
    }
    if (!chosen && bonusArea) area = bonusArea;
    if (area) {
        NoteSimple* note = NoteOfArea(*area);
        const bool onStart = note && note == startObj;
        if (state() != GameState::Playing && onStart) startObj->Press(&touch);
        if (!isGameStarted) return;
        if (state() != GameState::Playing && state() != GameState::Continue && state() != GameState::AutoPlay) return;
        if (state() == GameState::Continue) gameplay->StartGame();
        if (!note) return;
        note->Touched(touch, !onStart && CanTouchNote(*note), GetRootPositionHit(touch));
        return;
    }
    if (!space.OverlapPoint(p1, Engine::LayerBit(BACKGROUND_LAYER))) return;
    // The listening mode plays by itself: a touch beside its tiles (the stop button's, say) is no miss.
    if (state() == GameState::Playing) {
        if (CheckGameOver(touch)) GameOverByPressWrong(touch);
    } else if (state() == GameState::Continue) {
        gameplay->StartGame();
    }
}

void InGameUIController::OnHoldTouch(TouchCover& touch) {
    CoverSlot* slot = SlotOf(touch.fingerId);
    if (!slot || !slot->holding) return;
    NoteMulti* multi = slot->holding;
    if (multi->IsMoveCompleted()) ResetTouch(touch);
    multi->OnKeepTouch();
    multi->IncreaseActiveHeight(cacheDeltaMove.y);
}

bool InGameUIController::CanTouchNote(const NoteSimple& note) const {
    std::size_t index = 0;
    const NoteSimple* f = nullptr;
    for (; index < listNoteActive.size(); ++index) {
        if (listNoteActive[index]->IsClickable()) {
            f = listNoteActive[index];
            break;
        }
    }
    if (!f) return false;
    if (&note == f) return true;
    if (!f->data || f->data->subType != TileType::Dual) return false;
    const std::size_t last = listNoteActive.size() - 1;
    if (index == 0) return listNoteActive.size() > 1 && &note == listNoteActive[1];
    if (index == last) return &note == listNoteActive[index - 1];
    return &note == listNoteActive[index - 1] || &note == listNoteActive[index + 1];
}

NoteSimple* InGameUIController::GetLastNoteCanTouch() const {
    for (NoteSimple* note : listNoteActive)
        if (note->IsClickable()) return note;
    return nullptr;
}

void InGameUIController::CacheTouchForNote(const TouchCover& touch, NoteMulti& multi) {
    if (CoverSlot* slot = CoverFor(touch.fingerId)) slot->holding = &multi;
}

void InGameUIController::ClearCacheTouchForNote(const TouchCover& touch, const NoteMulti& multi) {
    CoverSlot* slot = SlotOf(touch.fingerId);
    if (slot && slot->holding == &multi) slot->holding = nullptr;
}

void InGameUIController::ResetTouch(const TouchCover& touch) {
    CoverSlot* slot = SlotOf(touch.fingerId);
    if (!slot) return;
    if (NoteMulti* multi = slot->holding) {
        slot->holding = nullptr;
        multi->OnKeepTouchEnd();
    }
    slot->used = false;
}

// ---- failures -----------------------------------------------------------------------------------

bool InGameUIController::CheckGameOver(const TouchCover& touch) const {
    const Engine::Vec2 hit = GetRootPositionHit(touch);
    const float startTop = (startObj ? startObj->Bottom() : 0.0f) + rowHeight;
    if (hit.y <= startTop) return false;
    const std::size_t count = std::min<std::size_t>(listNoteActive.size(), 6);
    for (std::size_t i = 0; i < count; ++i) {
        const NoteSimple& note = *listNoteActive[i];
        if (note.Bottom() <= hit.y && hit.y <= note.Top())
            return hit.x < note.Left() || hit.x > note.Left() + tileWidth;
    }
    return false;
}

void InGameUIController::GameOverByPressWrong(const TouchCover& touch) {
    if (gameplay->links.logAchievement) gameplay->links.logAchievement("totalMiss", 1);
    gameplay->ChangeStatusToGameOver();
    failing = true;
    onWrongTouch.Emit(touch.position);
    StartRoutine(WrongTouchRoutine(touch));
}

void InGameUIController::GenerateNoteDie(const TouchCover& touch) {
    const Engine::Vec2 hit = GetRootPositionHit(touch);
    const NoteSimple* row = nullptr;
    for (const NoteSimple* note : listNoteActive)
        if (note->Bottom() <= hit.y && hit.y <= note->Top()) row = note;
    const int column = static_cast<int>(hit.x / tileWidth);
    // Without a row at the touch, the marker is one normal row high at the touch.
    const float y = row ? row->Bottom() : hit.y;
    const float markerHeight = row ? static_cast<float>(row->height) : rowHeight;
    Engine::Node& node = lineRoot->AddChild("NoteDie");
    node.transform.position = {static_cast<float>(column) * tileWidth, y};
    node.AddComponent<NoteDie>().Setup(markerHeight);
    StartRoutine(DestroyMarkerAfter(node.Id(), 2.0f));
}

Engine::Routine InGameUIController::DestroyMarkerAfter(Engine::NodeId marker, float seconds) {
    const Engine::Wait wait{seconds};
    co_await wait;
    if (Engine::Node* node = GetWorld().Find(marker)) node->Destroy();
}

Engine::Routine InGameUIController::WrongTouchRoutine(TouchCover touch) {
    GenerateNoteDie(touch);
    Utils::MidiPlayer::Instance().PlayPianoNote(PIANO_NOTE_GAME_OVER, 1.0f, touch.timestamp);
    const Engine::Wait first{0.4f};
    co_await first;
    if (listNoteActive.size() > 1) {
        NoteSimple* k = GetLastNoteCanTouch();
        if (!k) k = listNoteActive.front();
        k->ResetClickable();
        const float b = GetBottomPosition().y;
        MoveCameraBy(-(b - k->Bottom()) * FIELD_TO_SCENE, 0.5f);
    }
    const Engine::Wait second{0.8f};
    co_await second;
    failing = false;
    gameplay->ProcessGameOverEvent();
}

Engine::Routine InGameUIController::MissedTileRoutine(NoteSimple* missed) {
    Utils::MidiPlayer::Instance().PlayPianoNote(PIANO_NOTE_GAME_OVER, 1.0f);
    const Engine::Wait first{0.4f};
    co_await first;
    MoveCameraBy(-missed->GetDistanceAcceptPass() * FIELD_TO_SCENE, 0.5f);
    const Engine::Wait second{0.4f};
    co_await second;
    StartRoutine(BlinkRoutine(missed));
    const Engine::Wait third{0.5f};
    co_await third;
    missed->ResetClickable();
    failing = false;
    gameplay->ProcessGameOverEvent();
}

Engine::Routine InGameUIController::BlinkRoutine(NoteSimple* note) {
    for (int i = 0; i < 8; ++i) {
        note->visible = i % 2 == 0;
        const Engine::Wait step{0.1f};
        co_await step;
    }
    note->visible = true;
}

void InGameUIController::PlayAutoGame() {
    gameplay->isListenThisSong = true;
    if (gameplay->links.logItem) gameplay->links.logItem("Auto Play");
    if (startObj) startObj->GetNode().SetActive(false);
    gameplay->StartGame();
}

void InGameUIController::OnlineGameOver() {
    Utils::MessageBus::Annouce(Utils::Message(Utils::MessageBusType::OnMeDieOnline));
    gameplay->currentState = GameState::GameOver;
}

// ---- queries ------------------------------------------------------------------------------------

NoteSimple* InGameUIController::GetLastNoteGenerate() const {
    if (listNoteActive.empty()) {
        Engine::Log::Warning("Could return last generated note, returning null");
        return nullptr;
    }
    return listNoteActive.back();
}

}  // namespace Kesto::Orvane
