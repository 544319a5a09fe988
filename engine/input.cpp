#include "engine/input.h"

#include <algorithm>

#include "engine/log.h"
#include "engine/stored_settings.h"

namespace Engine {
namespace {

constexpr std::uint8_t KEY_HELD = 1;
constexpr std::uint8_t KEY_DOWN = 2;
constexpr std::uint8_t KEY_UP = 4;

// HID keyboard usage ids of the keys with a game Key.
constexpr int HID_A = 4;
constexpr int HID_1 = 30;
constexpr int HID_0 = 39;
constexpr int HID_ENTER = 40;
constexpr int HID_ESCAPE = 41;
constexpr int HID_BACKSPACE = 42;
constexpr int HID_TAB = 43;
constexpr int HID_SPACE = 44;
constexpr int HID_F1 = 58;
constexpr int HID_F12 = 69;
constexpr int HID_RIGHT = 79;
constexpr int HID_LEFT = 80;
constexpr int HID_DOWN = 81;
constexpr int HID_UP = 82;
constexpr int HID_KP_ENTER = 88;

constexpr const char* COLUMN_SETTINGS[COLUMN_COUNT] = {"columnKey1", "columnKey2", "columnKey3", "columnKey4"};

int KeyIndex(Key key) {
    const int index = static_cast<int>(key);
    return index > 0 && index < static_cast<int>(Key::Count) ? index : -1;
}

Key LetterKey(char letter) {
    switch (letter) {
        case 'A': return Key::A;
        case 'B': return Key::B;
        case 'C': return Key::C;
        case 'D': return Key::D;
        case 'E': return Key::E;
        case 'F': return Key::F;
        case 'G': return Key::G;
        case 'H': return Key::H;
        case 'I': return Key::I;
        case 'J': return Key::J;
        case 'K': return Key::K;
        case 'L': return Key::L;
        case 'M': return Key::M;
        case 'N': return Key::N;
        case 'O': return Key::O;
        case 'P': return Key::P;
        case 'Q': return Key::Q;
        case 'R': return Key::R;
        case 'S': return Key::S;
        case 'T': return Key::T;
        case 'U': return Key::U;
        case 'V': return Key::V;
        case 'W': return Key::W;
        case 'X': return Key::X;
        case 'Y': return Key::Y;
        case 'Z': return Key::Z;
        default: return Key::Unknown;
    }
}

bool ValidScancode(int scancode) { return scancode > 0 && scancode <= MAX_SCANCODE; }

}  // namespace

Key KeyOfScancode(int scancode) {
    if (scancode >= HID_A && scancode < HID_A + 26) return LetterKey(static_cast<char>('A' + (scancode - HID_A)));
    if (scancode >= HID_1 && scancode < HID_0)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (scancode - HID_1));
    if (scancode == HID_0) return Key::Num0;
    if (scancode >= HID_F1 && scancode <= HID_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (scancode - HID_F1));
    switch (scancode) {
        case HID_ENTER:
        case HID_KP_ENTER: return Key::Enter;
        case HID_ESCAPE: return Key::Escape;
        case HID_BACKSPACE: return Key::Backspace;
        case HID_TAB: return Key::Tab;
        case HID_SPACE: return Key::Space;
        case HID_RIGHT: return Key::Right;
        case HID_LEFT: return Key::Left;
        case HID_DOWN: return Key::Down;
        case HID_UP: return Key::Up;
        default: return Key::Unknown;
    }
}

int ScancodeOfKey(Key key) {
    for (int letter = 0; letter < 26; ++letter)
        if (LetterKey(static_cast<char>('A' + letter)) == key) return HID_A + letter;
    const int k = static_cast<int>(key);
    if (k >= static_cast<int>(Key::Num1) && k <= static_cast<int>(Key::Num9))
        return HID_1 + (k - static_cast<int>(Key::Num1));
    if (key == Key::Num0) return HID_0;
    if (k >= static_cast<int>(Key::F1) && k <= static_cast<int>(Key::F12))
        return HID_F1 + (k - static_cast<int>(Key::F1));
    switch (key) {
        case Key::Enter: return HID_ENTER;
        case Key::Escape: return HID_ESCAPE;
        case Key::Backspace: return HID_BACKSPACE;
        case Key::Tab: return HID_TAB;
        case Key::Space: return HID_SPACE;
        case Key::Right: return HID_RIGHT;
        case Key::Left: return HID_LEFT;
        case Key::Down: return HID_DOWN;
        case Key::Up: return HID_UP;
        default: return 0;
    }
}

namespace {
// A prefix followed by a number, appended rather than put in front of a temporary: g++ 12 at -O3 warns
// falsely (-Wrestrict) on `"literal" + std::string`.
std::string Numbered(const char* prefix, int number) {
    std::string name(prefix);
    name += std::to_string(number);
    return name;
}
}  // namespace

std::string DefaultScancodeName(int scancode) {
    if (scancode >= HID_A && scancode < HID_A + 26) return std::string(1, static_cast<char>('A' + (scancode - HID_A)));
    if (scancode >= HID_1 && scancode < HID_0) return std::string(1, static_cast<char>('1' + (scancode - HID_1)));
    if (scancode == HID_0) return "0";
    if (scancode >= HID_F1 && scancode <= HID_F12) return Numbered("F", scancode - HID_F1 + 1);
    if (scancode >= 89 && scancode <= 97) return Numbered("Keypad ", scancode - 88);
    switch (scancode) {
        case HID_ENTER: return "Return";
        case HID_ESCAPE: return "Escape";
        case HID_BACKSPACE: return "Backspace";
        case HID_TAB: return "Tab";
        case HID_SPACE: return "Space";
        case 45: return "-";
        case 46: return "=";
        case 47: return "[";
        case 48: return "]";
        case 49: return "\\";
        case 50: return "#";
        case 51: return ";";
        case 52: return "'";
        case 53: return "`";
        case 54: return ",";
        case 55: return ".";
        case 56: return "/";
        case 57: return "Caps Lock";
        case 73: return "Insert";
        case 74: return "Home";
        case 75: return "Page Up";
        case 76: return "Delete";
        case 77: return "End";
        case 78: return "Page Down";
        case HID_RIGHT: return "Right";
        case HID_LEFT: return "Left";
        case HID_DOWN: return "Down";
        case HID_UP: return "Up";
        case 84: return "Keypad /";
        case 85: return "Keypad *";
        case 86: return "Keypad -";
        case 87: return "Keypad +";
        case HID_KP_ENTER: return "Keypad Enter";
        case 98: return "Keypad 0";
        case 99: return "Keypad .";
        case 100: return "<>";
        case 224: return "Left Ctrl";
        case 225: return "Left Shift";
        case 226: return "Left Alt";
        case 227: return "Left GUI";
        case 228: return "Right Ctrl";
        case 229: return "Right Shift";
        case 230: return "Right Alt";
        case 231: return "Right GUI";
        default: return Numbered("Key ", scancode);
    }
}

ColumnScancodes LoadColumnScancodes(const StoredSettings& settings) {
    ColumnScancodes scancodes{};
    bool anyStored = false;
    bool valid = true;
    for (int column = 0; column < COLUMN_COUNT; ++column) {
        anyStored = anyStored || settings.HasKey(COLUMN_SETTINGS[column]);
        const int scancode = settings.GetInt(COLUMN_SETTINGS[column], DEFAULT_COLUMN_SCANCODES[column]);
        valid = valid && ValidScancode(scancode);
        for (int before = 0; before < column; ++before) valid = valid && scancodes[before] != scancode;
        scancodes[column] = scancode;
    }
    if (valid) return scancodes;
    if (anyStored) Log::Warning("The stored column keys are not four different keys; using D F J K");
    return DEFAULT_COLUMN_SCANCODES;
}

void StoreColumnScancodes(StoredSettings& settings, const ColumnScancodes& scancodes) {
    for (int column = 0; column < COLUMN_COUNT; ++column) settings.SetInt(COLUMN_SETTINGS[column], scancodes[column]);
    settings.Save();
}

Input::Input() {
    pressedColumn.fill(-1);
    heldScancodes.reserve(16);
    rawKeys.reserve(32);
}

void Input::QueueTouch(int fingerId, TouchPhase phase, Vec2 position, double timestamp) {
    rawTouches.push_back({fingerId, phase, position, timestamp});
}

void Input::QueueKey(Key key, bool down, double timestamp) {
    if (const int scancode = ScancodeOfKey(key); scancode != 0) {
        QueueScancode(scancode, down, timestamp);
        return;
    }
    PushKey(key, down, timestamp, 0);
}

void Input::QueueScancode(int scancode, bool down, double timestamp) {
    if (!ValidScancode(scancode)) return;
    PushKey(KeyOfScancode(scancode), down, timestamp, scancode);
    std::int8_t& pressed = pressedColumn[static_cast<std::size_t>(scancode)];
    if (down) {
        if (pressed >= 0) return;  // key repeat
        const auto bound = std::find(columnScancodes.begin(), columnScancodes.end(), scancode);
        if (bound == columnScancodes.end()) return;
        pressed = static_cast<std::int8_t>(bound - columnScancodes.begin());
        PushKey(ColumnKey(pressed), true, timestamp, 0);
    } else if (pressed >= 0) {
        PushKey(ColumnKey(pressed), false, timestamp, 0);
        pressed = -1;
    }
}

void Input::PushKey(Key key, bool down, double timestamp, int scancode) {
    if (KeyIndex(key) < 0 && scancode == 0) return;
    rawKeys.push_back({key, down, timestamp, scancode});
}

void Input::QueueText(std::string_view utf8) { pendingText.append(utf8); }

void Input::QueueDroppedFile(std::string_view path) { pendingDrops.emplace_back(path); }

void Input::QueueWheel(Vec2 notches, Vec2 position) {
    pendingWheel += notches;
    pendingWheelPosition = position;
}

void Input::SetTextInputActive(bool active) {
    if (active == textInputActive) return;
    textInputActive = active;
    if (textInputHook) textInputHook(active);
}

void Input::SetTextInputHook(std::function<void(bool active)> hook) {
    textInputHook = std::move(hook);
    if (textInputHook) textInputHook(textInputActive);
}

std::string Input::ScancodeName(int scancode) const {
    if (scancodeNamer) {
        std::string name = scancodeNamer(scancode);
        if (!name.empty()) return name;
    }
    return DefaultScancodeName(scancode);
}

void Input::BeginFrame() {
    touches.clear();
    // Fingers held since the last frame: those without an event this frame report Stationary.
    const std::size_t heldBefore = held.size();
    for (const RawTouch& raw : rawTouches) {
        touches.push_back({raw.fingerId, raw.phase, raw.position, raw.timestamp});
        auto it = std::find_if(held.begin(), held.end(), [&](const Touch& t) { return t.fingerId == raw.fingerId; });
        const bool lifts = raw.phase == TouchPhase::Ended || raw.phase == TouchPhase::Canceled;
        if (lifts) {
            if (it != held.end()) it->phase = TouchPhase::Ended;  // removed below, after the Stationary pass
        } else if (it != held.end()) {
            it->position = raw.position;
            it->timestamp = raw.timestamp;
            it->phase = TouchPhase::Moved;
        } else {
            held.push_back({raw.fingerId, TouchPhase::Moved, raw.position, raw.timestamp});
        }
    }
    for (std::size_t i = 0; i < heldBefore; ++i) {
        Touch& finger = held[i];
        if (finger.phase == TouchPhase::Stationary)
            touches.push_back({finger.fingerId, TouchPhase::Stationary, finger.position, finger.timestamp});
    }
    std::erase_if(held, [](const Touch& t) { return t.phase == TouchPhase::Ended; });
    for (Touch& finger : held) finger.phase = TouchPhase::Stationary;
    rawTouches.clear();
    wheel = pendingWheel;
    wheelPosition = pendingWheelPosition;
    pendingWheel = {};

    for (std::uint8_t& state : keyState) state &= KEY_HELD;
    scancodeDown = 0;
    for (const RawKey& raw : rawKeys) {
        if (raw.scancode != 0) {
            const auto it = std::find(heldScancodes.begin(), heldScancodes.end(), raw.scancode);
            if (raw.down && it == heldScancodes.end()) {
                heldScancodes.push_back(raw.scancode);
                if (scancodeDown == 0) scancodeDown = raw.scancode;
            } else if (!raw.down && it != heldScancodes.end()) {
                heldScancodes.erase(it);
            }
        }
        const int index = KeyIndex(raw.key);
        if (index < 0) continue;
        std::uint8_t& state = keyState[index];
        keyTime[index] = raw.timestamp;
        if (raw.down) {
            if (!(state & KEY_HELD)) state |= KEY_HELD | KEY_DOWN;  // key repeat is not a new press
        } else if (state & KEY_HELD) {
            state = static_cast<std::uint8_t>((state & ~KEY_HELD) | KEY_UP);
        }
    }
    rawKeys.clear();

    text.swap(pendingText);
    pendingText.clear();
    droppedFiles.swap(pendingDrops);
    pendingDrops.clear();
}

bool Input::IsFingerDown(int fingerId) const {
    return std::any_of(held.begin(), held.end(), [&](const Touch& t) { return t.fingerId == fingerId; });
}

bool Input::KeyDown(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 && (keyState[index] & KEY_DOWN);
}

bool Input::KeyUp(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 && (keyState[index] & KEY_UP);
}

bool Input::KeyHeld(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 && (keyState[index] & KEY_HELD);
}

double Input::KeyTimestamp(Key key) const {
    const int index = KeyIndex(key);
    return index >= 0 ? keyTime[index] : 0.0;
}

}  // namespace Engine
