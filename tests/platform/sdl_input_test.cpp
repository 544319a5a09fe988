// The desktop platform's event translation: SDL mouse, wheel, finger, key, window and quit events become
// the world's touches (reference-screen pixels), wheel turns, keys, application pause and quit request;
// the world's wish for typed text reaches SDL.

#include <gtest/gtest.h>

#include <SDL.h>

#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "engine/input.h"
#include "engine/stored_settings.h"
#include "engine/world.h"
#include "platform/sdl/frame_loop.h"
#include "platform/sdl/sdl_platform.h"

namespace {

using Engine::TouchPhase;

std::unique_ptr<Sdl::Platform> MakePlatform(int width, int height) {
    Sdl::PlatformOptions options;
    options.width = width;
    options.height = height;
    options.offscreen = true;
    options.software = true;
    options.vsync = false;
    std::string error;
    auto platform = Sdl::Platform::Create(options, error);
    EXPECT_NE(platform, nullptr) << error;
    return platform;
}

SDL_Event Mouse(Uint32 type, int x, int y, Uint8 button = SDL_BUTTON_LEFT, Uint32 which = 0) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.which = which;
    } else {
        e.button.x = x;
        e.button.y = y;
        e.button.button = button;
        e.button.which = which;
    }
    return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
    SDL_Event e{};
    e.type = type;
    e.tfinger.fingerId = id;
    e.tfinger.x = x;
    e.tfinger.y = y;
    return e;
}

SDL_Event KeyEvent(Uint32 type, SDL_Scancode code, Uint8 repeat = 0) {
    SDL_Event e{};
    e.type = type;
    e.key.keysym.scancode = code;
    e.key.repeat = repeat;
    return e;
}

SDL_Event Window(Uint8 what) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = what;
    return e;
}

struct Seen {
    int finger;
    TouchPhase phase;
    Engine::Vec2 position;
};

class SdlInputTest : public ::testing::Test {
protected:
    std::unique_ptr<Sdl::Platform> platform = MakePlatform(540, 960);
    Engine::World world;

    // Hands the events to the world and runs a frame; the touches of that frame other than the
    // Stationary entries of held fingers.
    std::vector<Seen> Frame(const std::vector<SDL_Event>& events) {
        for (const SDL_Event& e : events) platform->HandleEvent(e, world);
        world.Step();
        std::vector<Seen> seen;
        for (const Engine::Touch& t : world.GetInput().Touches())
            if (t.phase != TouchPhase::Stationary) seen.push_back({t.fingerId, t.phase, t.position});
        return seen;
    }
};

void ExpectTouches(const std::vector<Seen>& got, const std::vector<Seen>& expected) {
    ASSERT_EQ(got.size(), expected.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        SCOPED_TRACE("touch " + std::to_string(i));
        EXPECT_EQ(got[i].finger, expected[i].finger);
        EXPECT_EQ(got[i].phase, expected[i].phase);
        EXPECT_NEAR(got[i].position.x, expected[i].position.x, 0.5f);
        EXPECT_NEAR(got[i].position.y, expected[i].position.y, 0.5f);
    }
}

TEST_F(SdlInputTest, TheMouseIsFingerZeroInReferencePixels) {
    ASSERT_NE(platform, nullptr);
    ExpectTouches(Frame({Mouse(SDL_MOUSEMOTION, 10, 10)}), {});  // no button: no finger
    ExpectTouches(Frame({Mouse(SDL_MOUSEBUTTONDOWN, 270, 480)}), {{0, TouchPhase::Began, {540, 960}}});
    ExpectTouches(Frame({Mouse(SDL_MOUSEMOTION, 135, 240), Mouse(SDL_MOUSEBUTTONDOWN, 0, 0, SDL_BUTTON_RIGHT)}),
                  {{0, TouchPhase::Moved, {270, 480}}});
    ExpectTouches(Frame({Mouse(SDL_MOUSEBUTTONUP, 540, 960)}), {{0, TouchPhase::Ended, {1080, 1920}}});
    // Mouse events SDL makes up from touches are left out: the fingers come on their own.
    ExpectTouches(Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 100, SDL_BUTTON_LEFT, SDL_TOUCH_MOUSEID)}), {});
}

SDL_Event Wheel(float x, float y, int pointerX, int pointerY, Uint32 which = 0) {
    SDL_Event e{};
    e.type = SDL_MOUSEWHEEL;
    e.wheel.which = which;
    e.wheel.x = static_cast<Sint32>(x);
    e.wheel.y = static_cast<Sint32>(y);
    e.wheel.direction = SDL_MOUSEWHEEL_NORMAL;
#if SDL_VERSION_ATLEAST(2, 0, 18)
    e.wheel.preciseX = x;
    e.wheel.preciseY = y;
#endif
#if SDL_VERSION_ATLEAST(2, 26, 0)
    e.wheel.mouseX = pointerX;
    e.wheel.mouseY = pointerY;
#else
    SDL_WarpMouseInWindow(nullptr, pointerX, pointerY);
#endif
    return e;
}

TEST_F(SdlInputTest, WheelTurnsAddUpPerFrameAtThePointer) {
    ASSERT_NE(platform, nullptr);
    Frame({Wheel(0, -1, 135, 240), Wheel(0, -2, 270, 480)});
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(0, -3));
    EXPECT_NEAR(world.GetInput().WheelPosition().x, 540.0f, 0.5f);
    EXPECT_NEAR(world.GetInput().WheelPosition().y, 960.0f, 0.5f);
    Frame({Wheel(1, 0, 10, 10)});
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(1, 0));
    Frame({});
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(0, 0));
    Frame({Wheel(0, 4, 10, 10, SDL_TOUCH_MOUSEID)});  // made up from a touch: the finger comes on its own
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(0, 0));
#if SDL_VERSION_ATLEAST(2, 0, 18)
    SDL_Event precise = Wheel(0, 0, 10, 10);
    precise.wheel.preciseY = 0.25f;  // a touchpad's quarter notch
    Frame({precise});
    EXPECT_EQ(world.GetInput().Wheel(), Engine::Vec2(0, 0.25f));
#endif
}

TEST_F(SdlInputTest, TypedTextFollowsTheFieldsOnlyWhereTheKeyboardIsOnTheScreen) {
    ASSERT_NE(platform, nullptr);
    platform->PumpEvents(world);
    SDL_StopTextInput();
    world.GetInput().SetTextInputActive(true);
    EXPECT_TRUE(SDL_IsTextInputActive()) << "a field being edited asks for typed text";
    world.GetInput().SetTextInputActive(false);
    ASSERT_FALSE(SDL_HasScreenKeyboardSupport());
    EXPECT_TRUE(SDL_IsTextInputActive()) << "a real keyboard keeps typing for every field";
}

TEST_F(SdlInputTest, FingersGetSmallIdsAndTheirOwnPhases) {
    ASSERT_NE(platform, nullptr);
    ExpectTouches(Frame({Finger(SDL_FINGERDOWN, 77, 0.25f, 0.5f), Finger(SDL_FINGERDOWN, 99, 0.75f, 0.25f)}),
                  {{1, TouchPhase::Began, {270, 960}}, {2, TouchPhase::Began, {810, 480}}});
    EXPECT_TRUE(world.GetInput().IsFingerDown(1));
    ExpectTouches(Frame({Finger(SDL_FINGERMOTION, 99, 0.5f, 0.25f), Finger(SDL_FINGERUP, 77, 0.25f, 0.5f)}),
                  {{2, TouchPhase::Moved, {540, 480}}, {1, TouchPhase::Ended, {270, 960}}});
    // The freed id is given to the next finger; a finger never seen going down is ignored.
    ExpectTouches(Frame({Finger(SDL_FINGERDOWN, 55, 0.0f, 0.0f), Finger(SDL_FINGERUP, 12345, 0.5f, 0.5f)}),
                  {{1, TouchPhase::Began, {0, 0}}});
}

TEST_F(SdlInputTest, KeysArriveByPositionWithoutRepeats) {
    ASSERT_NE(platform, nullptr);
    struct KeyCase {
        SDL_Scancode code;
        Engine::Key key;
    };
    const KeyCase cases[] = {
        {SDL_SCANCODE_D, Engine::Key::D},           {SDL_SCANCODE_F, Engine::Key::F},
        {SDL_SCANCODE_J, Engine::Key::J},           {SDL_SCANCODE_K, Engine::Key::K},
        {SDL_SCANCODE_ESCAPE, Engine::Key::Escape}, {SDL_SCANCODE_AC_BACK, Engine::Key::Back},
        {SDL_SCANCODE_RETURN, Engine::Key::Enter},  {SDL_SCANCODE_SPACE, Engine::Key::Space},
        {SDL_SCANCODE_F12, Engine::Key::F12},       {SDL_SCANCODE_0, Engine::Key::Num0},
        {SDL_SCANCODE_9, Engine::Key::Num9},        {SDL_SCANCODE_Z, Engine::Key::Z},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GetScancodeName(c.code));
        Frame({KeyEvent(SDL_KEYDOWN, c.code)});
        EXPECT_TRUE(world.GetInput().KeyDown(c.key));
        Frame({KeyEvent(SDL_KEYDOWN, c.code, 1)});  // the key's auto-repeat
        EXPECT_FALSE(world.GetInput().KeyDown(c.key));
        EXPECT_TRUE(world.GetInput().KeyHeld(c.key));
        Frame({KeyEvent(SDL_KEYUP, c.code)});
        EXPECT_TRUE(world.GetInput().KeyUp(c.key));
        EXPECT_FALSE(world.GetInput().KeyHeld(c.key));
    }
    EXPECT_EQ(Sdl::Platform::KeyOfScancode(SDL_SCANCODE_KP_7), Engine::Key::Unknown);
}

TEST_F(SdlInputTest, MinimisingOrLosingFocusPausesAndCancelsHeldFingers) {
    ASSERT_NE(platform, nullptr);
    std::vector<bool> announced;
    auto subscription = world.applicationPause.Subscribe([&](bool paused) { announced.push_back(paused); });

    Frame({Mouse(SDL_MOUSEBUTTONDOWN, 100, 100), Finger(SDL_FINGERDOWN, 5, 0.5f, 0.5f)});
    ExpectTouches(Frame({Window(SDL_WINDOWEVENT_FOCUS_LOST)}),
                  {{0, TouchPhase::Canceled, {200, 200}}, {1, TouchPhase::Canceled, {540, 960}}});
    EXPECT_TRUE(world.IsApplicationPaused());
    ExpectTouches(Frame({Mouse(SDL_MOUSEBUTTONUP, 100, 100)}), {});  // that finger was already cancelled

    Frame({Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_FALSE(world.IsApplicationPaused());
    Frame({Window(SDL_WINDOWEVENT_MINIMIZED), Window(SDL_WINDOWEVENT_FOCUS_GAINED)});
    EXPECT_TRUE(world.IsApplicationPaused());  // focus while minimised does not resume
    Frame({Window(SDL_WINDOWEVENT_RESTORED)});
    EXPECT_FALSE(world.IsApplicationPaused());
    EXPECT_EQ(announced, (std::vector<bool>{true, false, true, false}));
}

TEST_F(SdlInputTest, ClosingTheWindowRequestsQuit) {
    ASSERT_NE(platform, nullptr);
    bool quitting = false;
    auto subscription = world.quitting.Subscribe([&] { quitting = true; });
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    platform->HandleEvent(quit, world);
    EXPECT_TRUE(world.QuitRequested());
    EXPECT_TRUE(quitting);
}

SDL_Event Button(Uint32 type, Uint8 button) {
    SDL_Event e{};
    e.type = type;
    e.cbutton.button = button;
    return e;
}

SDL_Event Stick(Uint8 axis, Sint16 value) {
    SDL_Event e{};
    e.type = SDL_CONTROLLERAXISMOTION;
    e.caxis.axis = axis;
    e.caxis.value = value;
    return e;
}

TEST_F(SdlInputTest, ControllerButtonsPlayTheColumnsAndMoveThroughMenus) {
    ASSERT_NE(platform, nullptr);
    struct ButtonCase {
        Uint8 button;
        Engine::Key menu;
        Engine::Key column;
    };
    const ButtonCase cases[] = {
        {SDL_CONTROLLER_BUTTON_DPAD_LEFT, Engine::Key::Left, Engine::Key::Column1},
        {SDL_CONTROLLER_BUTTON_DPAD_DOWN, Engine::Key::Down, Engine::Key::Column2},
        {SDL_CONTROLLER_BUTTON_X, Engine::Key::Unknown, Engine::Key::Column3},
        {SDL_CONTROLLER_BUTTON_Y, Engine::Key::Unknown, Engine::Key::Column4},
        {SDL_CONTROLLER_BUTTON_A, Engine::Key::Enter, Engine::Key::Unknown},
        {SDL_CONTROLLER_BUTTON_B, Engine::Key::Back, Engine::Key::Unknown},
        {SDL_CONTROLLER_BUTTON_START, Engine::Key::Escape, Engine::Key::Unknown},
        {SDL_CONTROLLER_BUTTON_DPAD_UP, Engine::Key::Up, Engine::Key::Unknown},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(SDL_GameControllerGetStringForButton(static_cast<SDL_GameControllerButton>(c.button)));
        Frame({Button(SDL_CONTROLLERBUTTONDOWN, c.button)});
        const Engine::Input& input = world.GetInput();
        for (const Engine::Key key : {c.menu, c.column})
            if (key != Engine::Key::Unknown) {
                EXPECT_TRUE(input.KeyDown(key));
            }
        for (int column = 0; column < Engine::COLUMN_COUNT; ++column)
            if (Engine::ColumnKey(column) != c.column) {
                EXPECT_FALSE(input.KeyHeld(Engine::ColumnKey(column)));
            }
        Frame({Button(SDL_CONTROLLERBUTTONUP, c.button)});
        if (c.column != Engine::Key::Unknown) {
            EXPECT_TRUE(input.KeyUp(c.column));
        }
    }
}

TEST_F(SdlInputTest, AStickOfAnUnknownControllerMovesNothing) {
    ASSERT_NE(platform, nullptr);
    Frame({Stick(SDL_CONTROLLER_AXIS_LEFTX, -30000)});
    EXPECT_FALSE(world.GetInput().KeyHeld(Engine::Key::Left));
}

// A controller SDL sees plugged in (a virtual one): it is named, its stick moves the menu focus keys
// with a dead zone, its buttons play, and unplugging it is noticed.
TEST_F(SdlInputTest, APluggedInControllerIsNamedAndItsStickAndButtonsArrive) {
    ASSERT_NE(platform, nullptr);
    // The offscreen window never has the keyboard focus, without which SDL holds controller input back.
    SDL_SetHint(SDL_HINT_JOYSTICK_ALLOW_BACKGROUND_EVENTS, "1");
    platform->PumpEvents(world);  // brings up SDL's controller support
    const int index = SDL_JoystickAttachVirtual(SDL_JOYSTICK_TYPE_GAMECONTROLLER, SDL_CONTROLLER_AXIS_MAX,
                                                SDL_CONTROLLER_BUTTON_MAX, 0);
    ASSERT_GE(index, 0) << SDL_GetError();
    SDL_Joystick* stick = SDL_JoystickOpen(index);
    ASSERT_NE(stick, nullptr) << SDL_GetError();
    const auto pump = [&] {
        platform->PumpEvents(world);
        world.Step();
    };
    pump();
    EXPECT_EQ(world.GetInput().ControllerNames().size(), 1u);

    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -6000);  // inside the dead zone
    pump();
    EXPECT_FALSE(world.GetInput().KeyHeld(Engine::Key::Left));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, -30000);
    pump();
    EXPECT_TRUE(world.GetInput().KeyDown(Engine::Key::Left));
    SDL_JoystickSetVirtualAxis(stick, SDL_CONTROLLER_AXIS_LEFTX, 0);
    pump();
    EXPECT_TRUE(world.GetInput().KeyUp(Engine::Key::Left));

    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 1);
    pump();
    EXPECT_TRUE(world.GetInput().KeyDown(Engine::Key::Column4));
    SDL_JoystickSetVirtualButton(stick, SDL_CONTROLLER_BUTTON_Y, 0);
    pump();
    EXPECT_TRUE(world.GetInput().KeyUp(Engine::Key::Column4));

    SDL_JoystickClose(stick);
    SDL_JoystickDetachVirtual(index);
    pump();
    EXPECT_TRUE(world.GetInput().ControllerNames().empty());
}

TEST(SdlInputBindings, ColumnKeysStoredInAnEarlierRunApplyFromTheFirstFrame) {
    const auto folder = std::filesystem::temp_directory_path() / ("orvane-bindings-" + std::to_string(::getpid()));
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    {
        Engine::StoredSettings settings(folder);
        Engine::StoreColumnScancodes(settings,
                                     {SDL_SCANCODE_S, SDL_SCANCODE_D, SDL_SCANCODE_SEMICOLON, SDL_SCANCODE_L});
    }
    auto platform = MakePlatform(540, 960);
    ASSERT_NE(platform, nullptr);
    Engine::WorldOptions options;
    options.dataFolder = folder;
    Engine::World world(options);
    platform->PumpEvents(world);
    platform->HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_SEMICOLON), world);
    platform->HandleEvent(KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D), world);
    world.Step();
    const Engine::Input& input = world.GetInput();
    EXPECT_TRUE(input.KeyDown(Engine::Key::Column3));
    EXPECT_TRUE(input.KeyDown(Engine::Key::Column2));  // D moved from the first column to the second
    EXPECT_FALSE(input.KeyHeld(Engine::Key::Column1));
    EXPECT_TRUE(input.KeyDown(Engine::Key::D));  // and still reports itself
    EXPECT_EQ(input.HeldScancodes().size(), 2u);
    EXPECT_EQ(input.ScancodeName(SDL_SCANCODE_SEMICOLON), ";");
    std::filesystem::remove_all(folder);
}

TEST(SdlInputLetterbox, PositionsInABarFallOutsideTheReferenceScreen) {
    auto platform = MakePlatform(800, 960);  // scale 0.5, the screen from x = 130 to 670
    ASSERT_NE(platform, nullptr);
    const Engine::Vec2 corner = platform->WindowToReference({130.0f, 0.0f});
    EXPECT_NEAR(corner.x, 0.0f, 0.5f);
    EXPECT_NEAR(corner.y, 0.0f, 0.5f);
    EXPECT_LT(platform->WindowToReference({20.0f, 480.0f}).x, 0.0f);
    EXPECT_GT(platform->WindowToReference({780.0f, 480.0f}).x, 1080.0f);
}

// Pushes a key press into SDL's queue during its second frame, and counts the steps that see the key go
// down.
class PressDuringSecondFrame final : public Engine::Component {
public:
    int updates = 0;
    int seen = 0;
    void Update(float) override {
        if (++updates == 2) {
            SDL_Event press = KeyEvent(SDL_KEYDOWN, SDL_SCANCODE_D);
            SDL_PushEvent(&press);
        }
        if (GetWorld().GetInput().KeyDown(Engine::Key::D)) ++seen;
    }
};

TEST_F(SdlInputTest, APressDuringTheFramesWaitIsHandedToTheWorldAtOnceWithoutDrawing) {
    ASSERT_NE(platform, nullptr);
    Sdl::FrameLoop loop(*platform, world);
    auto& probe = world.Root().AddChild("Probe").AddComponent<PressDuringSecondFrame>();
    ASSERT_TRUE(loop.RunFrame());
    ASSERT_TRUE(loop.RunFrame());  // pushes the press, then waits for the frame's pace
    // Seen by the step the wait made for it, before the third drawn frame.
    EXPECT_EQ(loop.Frames(), 2u);
    EXPECT_EQ(loop.InputSteps(), 1u);
    EXPECT_EQ(probe.seen, 1);
    ASSERT_TRUE(loop.RunFrame());
    EXPECT_EQ(probe.seen, 1);
    EXPECT_TRUE(world.GetInput().KeyHeld(Engine::Key::D));
}

}  // namespace
