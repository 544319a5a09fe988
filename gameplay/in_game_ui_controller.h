#pragma once
// The note field of the play screen: owns the tiles on screen (from two pools, twelve of each made at
// set-up), scrolls the field by moving the note camera, recycles tiles that left the screen and asks the
// run controller for the next one, routes fingers (and the keys D F J K) to tiles through touch areas,
// detects the two failures (a touch beside the right tile, a tile leaving the screen untouched) and plays
// their animations before reporting the end of the run. Also the listening mode, which presses every
// tile by itself.
//
// Sections: geometry · set-up and pools · per frame · touches · failures · queries.
//
// Geometry. Field units: column 272 wide, normal row 480 high, y up, a tile's position its bottom-left
// corner. The line root scales field units into the note camera's scene units, one scene unit per
// normal row (NOTE_LAYER, y up), so a speed in scene units per second is rows per second.
//
// One per play screen (a singleton service found through Instance()); driven every frame by
// OrvaneGamePlay. No allocation per frame in normal play: tiles are pooled, lists keep their capacity.

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/camera.h"
#include "engine/node.h"
#include "engine/service.h"
#include "engine/signal.h"
#include "engine/touch_area.h"
#include "gameplay/game_state.h"
#include "gameplay/note_effects.h"
#include "gameplay/note_simple.h"

namespace Kesto::Orvane {

class OrvaneGamePlay;

class InGameUIController final : public Engine::Service<InGameUIController> {
public:
    // ---- geometry -------------------------------------------------------------------------------
    static constexpr float tileWidth = 272.0f;
    static constexpr float rowHeight = 480.0f;
    static constexpr std::int32_t PIANO_NOTE_GAME_OVER = 36;
    static constexpr float screenRatioDefault = 0.5625f;
    static constexpr float fixStartHeight = 1140.0f;
    static constexpr int maxCacheDefault = 12;
    static constexpr int NOTE_LAYER = 2;                    // render layer of the note camera
    static constexpr int BACKGROUND_LAYER = 12;             // collision layer of the field's background area
    static constexpr float FIELD_TO_SCENE = 1.0f / 480.0f;  // one scene unit per normal row
    static constexpr int KEY_FINGER_BASE = 1000;            // finger ids of the column keys D F J K

    InGameUIController();
    ~InGameUIController() override;
    // Builds the line root, the pool root, the effects and the background area; sets up the camera.
    void Awake() override;
    // Computes `scale` and copies the touch-tolerance settings.
    void OnEnable() override;
    // Advances the failure routines' camera move.
    void LateUpdate(float deltaTime) override;

    // ---- set-up and pools ------------------------------------------------------------------------
    // Called once by OrvaneGamePlay::Initialize: makes the pools and places the start tile in a random
    // column.
    void Setup(OrvaneGamePlay& gameplay);
    // The start tile (the play scene's NoteStart); without one the field makes none and a run starts only
    // through OrvaneGamePlay::StartGame.
    void SetStartTile(NoteStartBase* startTile);
    void ResetForNewGame();
    void CreateNewNote(TileData& data, Engine::Vec2 spawnPos, std::int32_t tileIndex, std::int32_t column,
                       std::int32_t tileHeight, bool withBonusTile, BonusType bonusType);
    NoteSimple& PopSimple(const char* name);
    NoteMulti& PopMulti(const char* name);
    void PushToPool(NoteSimple& note);
    NoteBonus& CreateBonusTile(BonusType type);

    // ---- per frame ------------------------------------------------------------------------------
    // Every frame, in every state: this frame's fingers in their order of arrival, then the column keys
    // in the order they were pressed; each record carries its event's time (TouchCover::timestamp).
    void OnProcessInputControl();
    // In Playing and AutoPlay: scroll by `speed` (rows per second), miss check, recycling.
    void ProcessUpdate(float speed);

    // ---- touches --------------------------------------------------------------------------------
    void ProcessControlTouch(TouchCover& touch);
    void OnHoldTouch(TouchCover& touch);
    bool CanTouchNote(const NoteSimple& note) const;
    NoteSimple* GetLastNoteCanTouch() const;
    void CacheTouchForNote(const TouchCover& touch, NoteMulti& multi);
    void ClearCacheTouchForNote(const TouchCover& touch, const NoteMulti& multi);
    void ResetTouch(const TouchCover& touch);
    // The touch's position in field coordinates.
    Engine::Vec2 GetRootPositionHit(const TouchCover& touch) const;
    // The bottom-right corner of the screen in field coordinates (its y is the bottom line).
    Engine::Vec2 GetBottomPosition() const;
    // The touch area of a touch that began: a sliver below the finger that reaches further down with speed.
    Engine::Rect TouchRect(Engine::Vec2 scenePoint) const;
    Engine::Vec2 FieldToScreen(Engine::Vec2 fieldPoint) const;
    Engine::Vec2 FieldToScene(Engine::Vec2 fieldPoint) const;
    Engine::Vec2 ScreenToScene(Engine::Vec2 screen) const;

    // ---- failures -------------------------------------------------------------------------------
    bool CheckGameOver(const TouchCover& touch) const;
    void GameOverByPressWrong(const TouchCover& touch);
    void GenerateNoteDie(const TouchCover& touch);
    void PlayAutoGame();
    void OnlineGameOver();

    // ---- queries --------------------------------------------------------------------------------
    NoteSimple* GetLastNoteGenerate() const;
    std::size_t GetCountNoteActive() const { return listNoteActive.size(); }
    const std::vector<NoteSimple*>& ActiveNotes() const { return listNoteActive; }
    const std::vector<NoteBonus*>& BonusTiles() const { return listBonusTiles; }
    Engine::Camera& NoteCamera() const;
    Engine::Node& LineRoot() const { return *lineRoot; }
    NoteStartBase* StartTile() const { return startObj; }
    // The camera's offset from its home position, in scene units.
    Engine::Vec2 CameraOffset() const;
    // Idle tiles of each kind.
    std::size_t PoolSize(bool longTiles) const { return longTiles ? poolNoteMulti.size() : poolNoteSimple.size(); }
    NoteTouchEffectManagement* TouchEffects() const { return noteTouchEffect.get(); }
    // The failure routine is running (the camera may still be moving).
    bool IsFailing() const { return failing; }
    // Raised when a touch beside the right tile ends the run, with the touch's screen point.
    Engine::Signal<Engine::Vec2> onWrongTouch;

    OrvaneGamePlay* gameplay = nullptr;
    float scale = 1.0f;
    Engine::Vec2 cacheDeltaMove{0.0f, 0.0f};  // field units moved by the camera in the last frame
    bool gameStarted = false;
    bool isGameStarted = false;
    bool canTouch = true;
    float startToOverlap = 2.0f;
    float maxSpeedOverlap = 4.8f;
    float maxRect = 0.7f;
    // The column of the start tile, chosen at set-up.
    std::int32_t startColumn = 0;

private:
    Engine::Routine MissedTileRoutine(NoteSimple* missed);
    Engine::Routine WrongTouchRoutine(TouchCover touch);
    Engine::Routine BlinkRoutine(NoteSimple* note);
    Engine::Routine DestroyMarkerAfter(Engine::NodeId marker, float seconds);
    void MoveCameraBy(float sceneDeltaY, float seconds);
    NoteSimple& MakeSimple(const char* name);
    NoteMulti& MakeMulti(const char* name);
    void RecycleTouchArea();
    void ProcessKeys();
    // The key touch position of `column`: the lowest tile still to play there, else the bottom row.
    Engine::Vec2 KeyTouchPosition(int column) const;
    NoteSimple* NoteOfArea(const Engine::TouchArea& area) const;

    Engine::Node* lineRoot = nullptr;
    Engine::Node* poolRoot = nullptr;
    Engine::Node* effectRoot = nullptr;
    Engine::Node* backgroundNode = nullptr;
    Engine::TouchArea* backgroundArea = nullptr;
    NoteStartBase* startObj = nullptr;
    Engine::Vec2 cameraHome{0.0f, 0.0f};
    // Pools are first-in first-out; vectors keep their room, so taking and returning never allocates.
    std::vector<NoteSimple*> poolNoteSimple;
    std::vector<NoteMulti*> poolNoteMulti;
    std::vector<NoteSimple*> listNoteActive;
    std::vector<NoteBonus*> listBonusTiles;
    // One record per finger and the long tile each finger holds: small fixed tables, no allocation.
    static constexpr std::size_t MAX_FINGERS = 16;
    struct CoverSlot {
        bool used = false;
        TouchCover cover;
        NoteMulti* holding = nullptr;  // dicTouch
    };
    std::array<CoverSlot, MAX_FINGERS> dicTouchCover{};
    CoverSlot* SlotOf(std::int32_t fingerId);
    const CoverSlot* SlotOf(std::int32_t fingerId) const;
    // The finger's record, made when missing; null when every slot is taken.
    CoverSlot* CoverFor(std::int32_t fingerId);
    std::unique_ptr<NoteTouchEffectManagement> noteTouchEffect;
    NoteTouchEffect* effectTemplate = nullptr;
    std::vector<NoteSimple*> recycleBuffer;
    std::vector<Engine::TouchArea*> areaBuffer;
    std::array<bool, 4> keyHeld{};
    std::array<Engine::Vec2, 4> keyPosition{};
    bool failing = false;
    // Camera move of the failure routines: quadratic ease-out from `moveFrom` by `moveBy`.
    bool cameraMoving = false;
    float moveFrom = 0.0f;
    float moveBy = 0.0f;
    float moveDuration = 0.0f;
    float moveElapsed = 0.0f;
    int setupCount = 0;
};

}  // namespace Kesto::Orvane
