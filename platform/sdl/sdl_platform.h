#pragma once
// The desktop platform over SDL2: the window (resizable, 9:16 by default), the renderer (accelerated
// with vsync, else software), the IGraphics over it, and the events of each frame handed to the world:
// the mouse as finger 0, touch-screen fingers as 1, 2, ..., keys by position (Engine::Input's column
// bindings, D F J K unless the player changed them; Escape and the Android Back key the back keys), game
// controllers, window close as a quit request, and minimising or losing focus as application pause
// (World::SetApplicationPaused).
//
// Game controllers (any SDL game controller, plugged in before or while the game runs):
//   d-pad and left stick  Up / Down / Left / Right (menu focus)
//   A                     Enter (taps the focused button)      B      Back
//   Start                 Escape (pauses a run)
//   d-pad left, d-pad down, X, Y    the four play columns, left to right
//
// Time stamps: while the frame waits for its pace, arriving events are taken from SDL at once and
// stamped with the performance counter, so a touch or key carries the moment it came, not the start
// of the next frame; events found at the frame's start are stamped from SDL's millisecond stamps.
//
// One Platform at a time per process; it starts SDL's video on creation and stops it when destroyed.

#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "engine/input.h"
#include "engine/types.h"
#include "platform/sdl/frame_pacer.h"
#include "platform/sdl/sdl_graphics.h"

struct SDL_Window;
struct SDL_Renderer;
union SDL_Event;

namespace Engine {
class World;
}

namespace Sdl {

struct PlatformOptions {
    int width = 540;
    int height = 960;
    std::string title = "Orvane";
    // SDL's offscreen video driver: no display needed, frames are only read back (screenshots, tests).
    bool offscreen = false;
    bool vsync = true;
    bool software = false;  // skip the accelerated renderer

    // Frames drawn in software on the offscreen driver, without waiting for a display: render checks,
    // screenshots and benchmarks.
    static PlatformOptions Offscreen(int width = 540, int height = 960) {
        PlatformOptions options;
        options.width = width;
        options.height = height;
        options.offscreen = true;
        options.vsync = false;
        options.software = true;
        return options;
    }
};

class Platform {
    struct Passkey {};

public:
    explicit Platform(Passkey);  // made by Create only
    // Starts SDL video and opens the window and renderer; null with a message in `error` on failure.
    static std::unique_ptr<Platform> Create(const PlatformOptions& options, std::string& error);
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    Graphics& GetGraphics() { return *graphics; }
    // Name of the SDL render driver in use ("opengl", "software", ...).
    const std::string& RendererName() const { return rendererName; }

    // Hands every event that arrived since the last call to `world`. Positions become reference-screen
    // pixels; time stamps are the world clock's real time when the event happened.
    void PumpEvents(Engine::World& world);
    // Translates one event (PumpEvents calls it for each; tests push their own), stamped from SDL's
    // millisecond stamp, or with `timestamp` (world real time) when given.
    void HandleEvent(const SDL_Event& event, Engine::World& world);
    void HandleEvent(const SDL_Event& event, Engine::World& world, double timestamp);

    // Names of the game controllers connected now.
    const std::vector<std::string>& ControllerNames() const { return controllerNames; }

    // Ends the frame at the 60 fps pace (see FramePacer); a minimised window waits for events instead.
    void PaceFrame();
    // The same in two parts, for a loop that acts on a press as soon as it comes: EndFrame works out the
    // wait after a frame; WaitForPress then waits it out, taking events from SDL as they arrive, and
    // answers true early when a press (a finger, mouse button, key or controller button going down)
    // came: the caller hands the events to the world (PumpEvents) and calls it again for the rest of
    // the wait. False once the wait is over.
    void EndFrame();
    bool WaitForPress();
    bool IsMinimised() const;
    bool IsPaused() const { return paused; }

    // Window pixels (as SDL reports mouse positions) to reference-screen pixels.
    Engine::Vec2 WindowToReference(Engine::Vec2 windowPoint) const;

    // Writes `image` as a PNG file; false with a message in `error` on failure.
    static bool SavePng(const Image& image, const std::filesystem::path& file, std::string& error);
    // Key of an SDL scancode; Key::Unknown for keys the game does not use.
    static Engine::Key KeyOfScancode(int scancode);
    // The keys a controller button reports (Key::Unknown for none), menu key first, then column key.
    struct ButtonKeys {
        Engine::Key menu = Engine::Key::Unknown;
        Engine::Key column = Engine::Key::Unknown;
    };
    static ButtonKeys KeysOfControllerButton(int sdlButton);
    // The desktop clipboard's text (UTF-8) while a platform is up; Set answers false when SDL refuses.
    static bool SetClipboardText(const std::string& text);
    static std::string ClipboardText();

private:
    void SetPaused(bool value, Engine::World& world);
    void OpenController(int deviceIndex, Engine::World& world);
    void CloseController(std::int32_t instanceId, Engine::World& world);
    void PublishControllers(Engine::World& world);
    void HandleControllerKey(Engine::Key key, bool down, double timestamp, Engine::World& world);
    void HandleStick(std::int32_t instanceId, int axis, int value, double timestamp, Engine::World& world);
    double StampOf(std::uint64_t counter, Engine::World& world) const;
    void CancelFingers(Engine::World& world, double timestamp);
    int FingerSlot(std::int64_t sdlFinger);

    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    std::unique_ptr<Graphics> graphics;
    std::string rendererName;
    std::unique_ptr<FramePacer> pacer;
    std::uint64_t waitUntil = 0;  // performance counter at which the next frame is due
    bool paused = false;
    bool minimised = false;
    bool mouseDown = false;
    Engine::Vec2 mousePosition;  // reference pixels, while down
    struct Finger {
        int id;
        Engine::Vec2 position;
    };
    std::unordered_map<std::int64_t, Finger> fingers;  // SDL finger id -> our finger
    struct Controller {
        void* handle;  // SDL_GameController
        std::string name;
        int stickX = 0;  // -1, 0, 1: the left stick's direction now
        int stickY = 0;
    };
    std::unordered_map<std::int32_t, Controller> controllers;  // by joystick instance id
    std::vector<std::string> controllerNames;
    const Engine::World* bindingsWorld = nullptr;  // the world the stored column keys were handed to
    bool controllersStarted = false;
    // Events taken from SDL while the frame waited, with their performance-counter stamps.
    struct Waiting;
    std::vector<Waiting> waiting;
};

}  // namespace Sdl
