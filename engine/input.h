#pragma once
// Input of one frame: fingers (the mouse is finger 0), the mouse wheel, keys and physical keys. The platform queues raw
// events as they arrive; the world turns them into this frame's touch list at the start of World::Step.
// Positions are in reference-screen pixels (1080 x 1920, origin top-left, y down).
//
// Physical keys are USB HID keyboard usage ids (the numbers SDL's scancodes use), so a binding names a
// place on the keyboard whatever its layout. Each physical key that goes down also reports the game's
// Key for it (D, F, ..., when the game knows one) and, when bound to a play column, Key::Column1..4.
// The column bindings start as D F J K; a controller's column buttons queue Column keys directly.

#include <array>
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "engine/types.h"

namespace Engine {

class StoredSettings;

enum class TouchPhase : std::uint8_t { Began, Moved, Stationary, Ended, Canceled };

struct Touch {
    int fingerId = 0;
    TouchPhase phase = TouchPhase::Began;
    Vec2 position;
    double timestamp = 0.0;  // real time of the event (IClock::Realtime)
};

// Keys the game uses: physical keys by position, not by layout, and the four play columns.
enum class Key : std::uint16_t {
    Unknown,
    D,
    F,
    J,
    K,
    Escape,
    Back,
    Space,
    Enter,
    Up,
    Down,
    Left,
    Right,
    Tab,
    Backspace,
    F1,
    F2,
    F3,
    F4,
    F5,
    F6,
    F7,
    F8,
    F9,
    F10,
    F11,
    F12,
    A,
    B,
    C,
    E,
    G,
    H,
    I,
    L,
    M,
    N,
    O,
    P,
    Q,
    R,
    S,
    T,
    U,
    V,
    W,
    X,
    Y,
    Z,
    Num0,
    Num1,
    Num2,
    Num3,
    Num4,
    Num5,
    Num6,
    Num7,
    Num8,
    Num9,
    Column1,
    Column2,
    Column3,
    Column4,
    Count
};

inline constexpr int COLUMN_COUNT = 4;
// The physical key of each play column.
using ColumnScancodes = std::array<int, COLUMN_COUNT>;
inline constexpr ColumnScancodes DEFAULT_COLUMN_SCANCODES = {7, 9, 13, 14};  // D F J K
inline constexpr int MAX_SCANCODE = 255;

// The play column's key (column 0..3).
constexpr Key ColumnKey(int column) { return static_cast<Key>(static_cast<int>(Key::Column1) + column); }

// The game's Key of a physical key; Key::Unknown for keys the game does not use.
Key KeyOfScancode(int scancode);
// The physical key of a game Key; 0 for keys that have none (Back, the columns).
int ScancodeOfKey(Key key);
// The key's name on a US layout ("D", "Space", ";", "Left Shift"); "Key 123" for keys without one.
std::string DefaultScancodeName(int scancode);

// Stored settings "columnKey1".."columnKey4". A missing, out-of-range or repeated key gives the default
// bindings (with one warning line when something was stored).
ColumnScancodes LoadColumnScancodes(const StoredSettings& settings);
// Stores the bindings and saves the settings file at once.
void StoreColumnScancodes(StoredSettings& settings, const ColumnScancodes& scancodes);

class Input {
public:
    Input();

    // Platform side: raw events, in arrival order.
    void QueueTouch(int fingerId, TouchPhase phase, Vec2 position, double timestamp);
    // A game key; a key with a physical key goes through QueueScancode, so its column reports too.
    void QueueKey(Key key, bool down, double timestamp);
    // A physical key (HID usage id 1..255): its game Key, its column when bound, and the held list.
    void QueueScancode(int scancode, bool down, double timestamp);
    void QueueText(std::string_view utf8);
    // A file dropped on the window: its path (UTF-8).
    void QueueDroppedFile(std::string_view path);
    // A turn of the mouse wheel in notches (fractions from precise wheels): x to the right, y away from
    // the player (towards what lies above); `position` is the pointer, in reference-screen pixels.
    void QueueWheel(Vec2 notches, Vec2 position);

    // Whether a text field is being edited. Where the keyboard is drawn on the screen, the platform
    // shows it only then (its hook is called on every change); the desktop delivers typed text always.
    void SetTextInputActive(bool active);
    bool IsTextInputActive() const { return textInputActive; }
    // The platform's hook; it is called at once with the current state.
    void SetTextInputHook(std::function<void(bool active)> hook);

    // Column bindings; a key held while the bindings change still releases the column it pressed.
    void SetColumnScancodes(const ColumnScancodes& scancodes) { columnScancodes = scancodes; }
    const ColumnScancodes& ColumnBindings() const { return columnScancodes; }
    // The platform's names of physical keys in the keyboard's own layout; unset: DefaultScancodeName.
    void SetScancodeNamer(std::function<std::string(int)> namer) { scancodeNamer = std::move(namer); }
    std::string ScancodeName(int scancode) const;
    // Names of the game controllers connected now (kept up to date by the platform).
    void SetControllerNames(std::vector<std::string> names) { controllerNames = std::move(names); }
    const std::vector<std::string>& ControllerNames() const { return controllerNames; }

    // Called by the world at the start of a frame: this frame's touches become visible.
    void BeginFrame();

    // This frame's touches: every event of the frame plus a Stationary entry for each held finger.
    std::span<const Touch> Touches() const { return touches; }
    bool IsFingerDown(int fingerId) const;
    bool KeyDown(Key key) const;                           // went down this frame
    bool KeyUp(Key key) const;                             // went up this frame
    bool KeyHeld(Key key) const;                           // down now
    double KeyTimestamp(Key key) const;                    // time of the key's last event
    std::string_view TextEntered() const { return text; }  // typed this frame (UTF-8)
    // Notches the wheel turned this frame (its events added up), and the pointer at the last of them.
    Vec2 Wheel() const { return wheel; }
    Vec2 WheelPosition() const { return wheelPosition; }
    // Paths of the files dropped on the window this frame, in arrival order.
    std::span<const std::string> DroppedFiles() const { return droppedFiles; }
    // Physical keys held now, in the order they went down.
    std::span<const int> HeldScancodes() const { return heldScancodes; }
    // The first physical key that went down this frame, or 0.
    int ScancodeDown() const { return scancodeDown; }

private:
    struct RawTouch {
        int fingerId;
        TouchPhase phase;
        Vec2 position;
        double timestamp;
    };
    struct RawKey {
        Key key;
        bool down;
        double timestamp;
        int scancode;
    };
    void PushKey(Key key, bool down, double timestamp, int scancode);
    std::vector<RawTouch> rawTouches;
    std::vector<RawKey> rawKeys;
    std::string pendingText;
    std::vector<Touch> touches;
    std::vector<Touch> held;  // fingers down after the last frame, with their last position
    std::uint8_t keyState[static_cast<int>(Key::Count)] = {};  // bit0 held, bit1 down now, bit2 up now
    double keyTime[static_cast<int>(Key::Count)] = {};
    std::string text;
    std::vector<std::string> pendingDrops;
    Vec2 pendingWheel{0.0f, 0.0f};
    Vec2 pendingWheelPosition{0.0f, 0.0f};
    Vec2 wheel{0.0f, 0.0f};
    Vec2 wheelPosition{0.0f, 0.0f};
    bool textInputActive = false;
    std::function<void(bool)> textInputHook;
    std::vector<std::string> droppedFiles;
    ColumnScancodes columnScancodes = DEFAULT_COLUMN_SCANCODES;
    std::array<std::int8_t, MAX_SCANCODE + 1> pressedColumn;  // column each held physical key pressed, or -1
    std::vector<int> heldScancodes;
    int scancodeDown = 0;
    std::function<std::string(int)> scancodeNamer;
    std::vector<std::string> controllerNames;
};

}  // namespace Engine
