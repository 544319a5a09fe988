#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <system_error>

#include "engine/log.h"
#include "engine/world.h"

namespace Sdl {

struct Platform::Waiting {
    SDL_Event event;
    std::uint64_t counter;
};

namespace {

constexpr int STICK_PRESS = 16000;   // of 32767: the stick counts as pushed beyond this
constexpr int STICK_RELEASE = 8000;  // and as back in the middle below this
constexpr int MIN_WINDOW_WIDTH = 90;
constexpr int MIN_WINDOW_HEIGHT = 160;
constexpr Uint32 MINIMISED_WAIT_MS = 100;

// Whether the machine has a graphics device the accelerated renderer could use. On desktop Linux a GPU
// shows as a DRM device; without one the accelerated renderer is OpenGL drawn in software, which costs
// more CPU than SDL's own software renderer and maps a whole compiler into the process. Elsewhere
// (Android, the browser) there always is one.
bool HasGraphicsDevice() {
#if defined(__linux__) && !defined(__ANDROID__)
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator("/dev/dri", ec)) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("renderD", 0) == 0 || name.rfind("card", 0) == 0) return true;
    }
    return false;
#else
    return true;
#endif
}

}  // namespace

std::unique_ptr<Platform> Platform::Create(const PlatformOptions& options, std::string& error) {
    if (options.offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    // Touches arrive as fingers and the mouse as finger 0: neither may be mirrored as the other.
    SDL_SetHint(SDL_HINT_TOUCH_MOUSE_EVENTS, "0");
    SDL_SetHint(SDL_HINT_MOUSE_TOUCH_EVENTS, "0");
    SDL_SetHint(SDL_HINT_ANDROID_TRAP_BACK_BUTTON, "1");
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");

    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) {
        error = std::string("Video could not start: ") + SDL_GetError();
        return nullptr;
    }
    // On the offscreen driver (asked for, or chosen by SDL_VIDEODRIVER) frames stay in memory: drawn in
    // software, with no GPU context behind the window surface.
    const char* driver = SDL_GetCurrentVideoDriver();
    const bool offscreen = driver && std::string_view(driver) == "offscreen";
    // A render driver named by the environment (SDL_RENDER_DRIVER) is the player's choice; otherwise a
    // machine without a graphics device draws in software from the start.
    const bool driverNamed = SDL_GetHint(SDL_HINT_RENDER_DRIVER) != nullptr;
    const bool software = options.software || offscreen || (!driverNamed && !HasGraphicsDevice());
    // Software frames go to the window through the video driver's own framebuffer, never through a
    // GL texture (which would load GL just to show them).
    if (software) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    auto platform = std::make_unique<Platform>(Passkey{});
    const int width = std::max(options.width, MIN_WINDOW_WIDTH);
    const int height = std::max(options.height, MIN_WINDOW_HEIGHT);
    platform->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width,
                                        height, SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!platform->window) {
        error = std::string("The window could not be opened: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(platform->window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);

    if (!software) {
        Uint32 flags = SDL_RENDERER_ACCELERATED;
        if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        platform->renderer = SDL_CreateRenderer(platform->window, -1, flags);
        if (!platform->renderer)
            Engine::Log::Warning(std::string("Accelerated renderer unavailable, drawing in software: ") +
                                 SDL_GetError());
    }
    if (!platform->renderer) {
        SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
        platform->renderer = SDL_CreateRenderer(platform->window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!platform->renderer) {
        error = std::string("No renderer could be created: ") + SDL_GetError();
        return nullptr;
    }

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(platform->renderer, &info);
    platform->rendererName = info.name ? info.name : "unknown";
    SDL_DisplayMode mode{};
    const bool displayAt60 =
        SDL_GetWindowDisplayMode(platform->window, &mode) == 0 && mode.refresh_rate >= 58 && mode.refresh_rate <= 62;
    platform->pacer = std::make_unique<FramePacer>(SDL_GetPerformanceFrequency(),
                                                   (info.flags & SDL_RENDERER_PRESENTVSYNC) && displayAt60);
    // The window's first picture: black, as the window shows before anything is drawn. Its present
    // sets up what every later one reuses (the window's surface and its link to the display), which
    // otherwise lengthens the game's first frame by about two thirds of a frame.
    SDL_SetRenderDrawColor(platform->renderer, 0, 0, 0, 255);
    SDL_RenderClear(platform->renderer);
    SDL_RenderPresent(platform->renderer);
    platform->graphics = std::make_unique<Graphics>(*platform->renderer);
    platform->waiting.reserve(64);
    return platform;
}

Platform::Platform(Passkey) {}

Platform::~Platform() {
    for (auto& [id, controller] : controllers)
        SDL_GameControllerClose(static_cast<SDL_GameController*>(controller.handle));
    controllers.clear();
    if (controllersStarted) SDL_QuitSubSystem(SDL_INIT_GAMECONTROLLER);
    graphics.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last user of SDL also releases what SDL keeps for the whole process.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Engine::Key Platform::KeyOfScancode(int scancode) {
    // SDL's keyboard scancodes are the HID usage ids the engine binds by; the Android Back key is not one.
    if (scancode == SDL_SCANCODE_AC_BACK) return Engine::Key::Back;
    return Engine::KeyOfScancode(scancode);
}

Platform::ButtonKeys Platform::KeysOfControllerButton(int sdlButton) {
    using Engine::Key;
    switch (sdlButton) {
        case SDL_CONTROLLER_BUTTON_DPAD_UP: return {Key::Up, Key::Unknown};
        case SDL_CONTROLLER_BUTTON_DPAD_DOWN: return {Key::Down, Key::Column2};
        case SDL_CONTROLLER_BUTTON_DPAD_LEFT: return {Key::Left, Key::Column1};
        case SDL_CONTROLLER_BUTTON_DPAD_RIGHT: return {Key::Right, Key::Unknown};
        case SDL_CONTROLLER_BUTTON_A: return {Key::Enter, Key::Unknown};
        case SDL_CONTROLLER_BUTTON_B: return {Key::Back, Key::Unknown};
        case SDL_CONTROLLER_BUTTON_START: return {Key::Escape, Key::Unknown};
        case SDL_CONTROLLER_BUTTON_X: return {Key::Unknown, Key::Column3};
        case SDL_CONTROLLER_BUTTON_Y: return {Key::Unknown, Key::Column4};
        default: return {};
    }
}

Engine::Vec2 Platform::WindowToReference(Engine::Vec2 windowPoint) const {
    int windowWidth = 0, windowHeight = 0, outputWidth = 0, outputHeight = 0;
    SDL_GetWindowSize(window, &windowWidth, &windowHeight);
    SDL_GetRendererOutputSize(renderer, &outputWidth, &outputHeight);
    const float sx = windowWidth > 0 ? static_cast<float>(outputWidth) / static_cast<float>(windowWidth) : 1.0f;
    const float sy = windowHeight > 0 ? static_cast<float>(outputHeight) / static_cast<float>(windowHeight) : 1.0f;
    return Letterbox::Fit(outputWidth, outputHeight).ToReference({windowPoint.x * sx, windowPoint.y * sy});
}

int Platform::FingerSlot(std::int64_t sdlFinger) {
    if (auto it = fingers.find(sdlFinger); it != fingers.end()) return it->second.id;
    int id = 1;
    while (std::any_of(fingers.begin(), fingers.end(), [id](const auto& f) { return f.second.id == id; })) ++id;
    fingers.emplace(sdlFinger, Finger{id, {}});
    return id;
}

void Platform::CancelFingers(Engine::World& world, double timestamp) {
    Engine::Input& input = world.GetInput();
    if (mouseDown) input.QueueTouch(0, Engine::TouchPhase::Canceled, mousePosition, timestamp);
    mouseDown = false;
    for (const auto& [sdlId, finger] : fingers)
        input.QueueTouch(finger.id, Engine::TouchPhase::Canceled, finger.position, timestamp);
    fingers.clear();
}

void Platform::SetPaused(bool value, Engine::World& world) {
    if (paused == value) return;
    paused = value;
    if (value) CancelFingers(world, world.GetTime().Clock().Realtime());
    world.SetApplicationPaused(value);
}

double Platform::StampOf(std::uint64_t counter, Engine::World& world) const {
    const std::uint64_t nowCounter = SDL_GetPerformanceCounter();
    const double now = world.GetTime().Clock().Realtime();
    const double age = nowCounter >= counter ? static_cast<double>(nowCounter - counter) /
                                                   static_cast<double>(SDL_GetPerformanceFrequency())
                                             : 0.0;
    return std::max(0.0, now - age);
}

namespace {

// A touch screen's keyboard shows only while a field is edited. Where the keyboard is a real one, typed
// text stays on (SDL starts it with the window), so every field keeps hearing it.
void ApplyTextInput(bool active) {
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0) return;
    if (active) {
        if (!SDL_IsTextInputActive()) SDL_StartTextInput();
    } else if (SDL_HasScreenKeyboardSupport() && SDL_IsTextInputActive()) {
        SDL_StopTextInput();
    }
}

}  // namespace

void Platform::PumpEvents(Engine::World& world) {
    Engine::Input& input = world.GetInput();
    if (bindingsWorld != &world) {
        // The column keys the player chose in an earlier run, from the first frame of this one.
        bindingsWorld = &world;
        input.SetColumnScancodes(Engine::LoadColumnScancodes(world.Settings()));
        input.SetScancodeNamer([](int scancode) {
            const SDL_Keycode key = SDL_GetKeyFromScancode(static_cast<SDL_Scancode>(scancode));
            const char* name = key != SDLK_UNKNOWN ? SDL_GetKeyName(key) : "";
            return std::string(name ? name : "");
        });
        input.SetTextInputHook(ApplyTextInput);
    }
    if (!controllersStarted) {
        controllersStarted = true;
        if (SDL_InitSubSystem(SDL_INIT_GAMECONTROLLER) != 0) {
            Engine::Log::Warning(std::string("Game controllers unavailable: ") + SDL_GetError());
            controllersStarted = false;
        }
    }
    for (const Waiting& item : waiting) HandleEvent(item.event, world, StampOf(item.counter, world));
    waiting.clear();
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event, world);
}

void Platform::OpenController(int deviceIndex, Engine::World& world) {
    if (!SDL_IsGameController(deviceIndex)) return;
    SDL_GameController* handle = SDL_GameControllerOpen(deviceIndex);
    if (!handle) {
        Engine::Log::Warning(std::string("A game controller could not be opened: ") + SDL_GetError());
        return;
    }
    const std::int32_t id = SDL_JoystickInstanceID(SDL_GameControllerGetJoystick(handle));
    if (controllers.count(id) > 0) {
        SDL_GameControllerClose(handle);
        return;
    }
    const char* name = SDL_GameControllerName(handle);
    controllers.emplace(id, Controller{handle, name ? name : "Controller"});
    Engine::Log::Info(std::string("Game controller connected: ") + (name ? name : "Controller"));
    PublishControllers(world);
}

void Platform::CloseController(std::int32_t instanceId, Engine::World& world) {
    const auto it = controllers.find(instanceId);
    if (it == controllers.end()) return;
    SDL_GameControllerClose(static_cast<SDL_GameController*>(it->second.handle));
    controllers.erase(it);
    PublishControllers(world);
}

void Platform::PublishControllers(Engine::World& world) {
    controllerNames.clear();
    for (const auto& [id, controller] : controllers) controllerNames.push_back(controller.name);
    std::sort(controllerNames.begin(), controllerNames.end());
    world.GetInput().SetControllerNames(controllerNames);
}

void Platform::HandleControllerKey(Engine::Key key, bool down, double timestamp, Engine::World& world) {
    if (key != Engine::Key::Unknown) world.GetInput().QueueKey(key, down, timestamp);
}

void Platform::HandleStick(std::int32_t instanceId, int axis, int value, double timestamp, Engine::World& world) {
    const auto it = controllers.find(instanceId);
    if (it == controllers.end()) return;
    const bool horizontal = axis == SDL_CONTROLLER_AXIS_LEFTX;
    int& direction = horizontal ? it->second.stickX : it->second.stickY;
    int now = direction;
    if (value > STICK_PRESS)
        now = 1;
    else if (value < -STICK_PRESS)
        now = -1;
    else if (value > -STICK_RELEASE && value < STICK_RELEASE)
        now = 0;
    if (now == direction) return;
    const auto keyOf = [horizontal](int d) {
        if (horizontal) return d < 0 ? Engine::Key::Left : Engine::Key::Right;
        return d < 0 ? Engine::Key::Up : Engine::Key::Down;
    };
    if (direction != 0) HandleControllerKey(keyOf(direction), false, timestamp, world);
    if (now != 0) HandleControllerKey(keyOf(now), true, timestamp, world);
    direction = now;
}

void Platform::HandleEvent(const SDL_Event& event, Engine::World& world) {
    const double now = world.GetTime().Clock().Realtime();
    const Uint32 ticks = SDL_GetTicks();
    const double age = ticks >= event.common.timestamp ? (ticks - event.common.timestamp) / 1000.0 : 0.0;
    HandleEvent(event, world, std::max(0.0, now - age));
}

void Platform::HandleEvent(const SDL_Event& event, Engine::World& world, double timestamp) {
    Engine::Input& input = world.GetInput();

    switch (event.type) {
        case SDL_QUIT:
        case SDL_APP_TERMINATING: world.RequestQuit(); break;
        case SDL_APP_WILLENTERBACKGROUND:
        case SDL_APP_DIDENTERBACKGROUND: SetPaused(true, world); break;
        case SDL_APP_DIDENTERFOREGROUND: SetPaused(false, world); break;
        case SDL_WINDOWEVENT:
            switch (event.window.event) {
                case SDL_WINDOWEVENT_EXPOSED:
                case SDL_WINDOWEVENT_SIZE_CHANGED: graphics->Invalidate(); break;
                case SDL_WINDOWEVENT_MINIMIZED:
                    minimised = true;
                    SetPaused(true, world);
                    break;
                case SDL_WINDOWEVENT_HIDDEN:
                case SDL_WINDOWEVENT_FOCUS_LOST: SetPaused(true, world); break;
                case SDL_WINDOWEVENT_RESTORED:
                case SDL_WINDOWEVENT_MAXIMIZED:
                    graphics->Invalidate();
                    minimised = false;
                    SetPaused(false, world);
                    break;
                case SDL_WINDOWEVENT_SHOWN:
                case SDL_WINDOWEVENT_FOCUS_GAINED:
                    if (!minimised) SetPaused(false, world);
                    break;
                default: break;
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && !mouseDown) {
                mouseDown = true;
                mousePosition =
                    WindowToReference({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
                input.QueueTouch(0, Engine::TouchPhase::Began, mousePosition, timestamp);
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.which != SDL_TOUCH_MOUSEID && mouseDown) {
                mousePosition =
                    WindowToReference({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
                input.QueueTouch(0, Engine::TouchPhase::Moved, mousePosition, timestamp);
            }
            break;
        case SDL_MOUSEBUTTONUP:
            if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && mouseDown) {
                mouseDown = false;
                input.QueueTouch(
                    0, Engine::TouchPhase::Ended,
                    WindowToReference({static_cast<float>(event.button.x), static_cast<float>(event.button.y)}),
                    timestamp);
            }
            break;
        case SDL_MOUSEWHEEL: {
            if (event.wheel.which == SDL_TOUCH_MOUSEID) break;
#if SDL_VERSION_ATLEAST(2, 0, 18)
            const Engine::Vec2 notches{event.wheel.preciseX, event.wheel.preciseY};
#else
            const Engine::Vec2 notches{static_cast<float>(event.wheel.x), static_cast<float>(event.wheel.y)};
#endif
#if SDL_VERSION_ATLEAST(2, 26, 0)
            const Engine::Vec2 pointer{static_cast<float>(event.wheel.mouseX), static_cast<float>(event.wheel.mouseY)};
#else
            int pointerX = 0, pointerY = 0;
            SDL_GetMouseState(&pointerX, &pointerY);
            const Engine::Vec2 pointer{static_cast<float>(pointerX), static_cast<float>(pointerY)};
#endif
            input.QueueWheel(notches, WindowToReference(pointer));
            break;
        }
        case SDL_FINGERDOWN:
        case SDL_FINGERMOTION:
        case SDL_FINGERUP: {
            const bool known = fingers.count(event.tfinger.fingerId) > 0;
            if (event.type != SDL_FINGERDOWN && !known) break;  // began before we looked (e.g. while paused)
            int windowWidth = 0, windowHeight = 0;
            SDL_GetWindowSize(window, &windowWidth, &windowHeight);
            const Engine::Vec2 position = WindowToReference({event.tfinger.x * static_cast<float>(windowWidth),
                                                             event.tfinger.y * static_cast<float>(windowHeight)});
            const int id = FingerSlot(event.tfinger.fingerId);
            fingers[event.tfinger.fingerId].position = position;
            const Engine::TouchPhase phase = event.type == SDL_FINGERDOWN
                                                 ? (known ? Engine::TouchPhase::Moved : Engine::TouchPhase::Began)
                                             : event.type == SDL_FINGERMOTION ? Engine::TouchPhase::Moved
                                                                              : Engine::TouchPhase::Ended;
            input.QueueTouch(id, phase, position, timestamp);
            if (event.type == SDL_FINGERUP) fingers.erase(event.tfinger.fingerId);
            break;
        }
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            if (event.key.repeat) break;
            const int scancode = event.key.keysym.scancode;
            if (scancode == SDL_SCANCODE_AC_BACK)
                input.QueueKey(Engine::Key::Back, event.type == SDL_KEYDOWN, timestamp);
            else
                input.QueueScancode(scancode, event.type == SDL_KEYDOWN, timestamp);
            break;
        }
        case SDL_CONTROLLERDEVICEADDED: OpenController(event.cdevice.which, world); break;
        case SDL_CONTROLLERDEVICEREMOVED: CloseController(event.cdevice.which, world); break;
        case SDL_CONTROLLERBUTTONDOWN:
        case SDL_CONTROLLERBUTTONUP: {
            const ButtonKeys keys = KeysOfControllerButton(event.cbutton.button);
            const bool down = event.type == SDL_CONTROLLERBUTTONDOWN;
            HandleControllerKey(keys.menu, down, timestamp, world);
            HandleControllerKey(keys.column, down, timestamp, world);
            break;
        }
        case SDL_CONTROLLERAXISMOTION:
            if (event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTX || event.caxis.axis == SDL_CONTROLLER_AXIS_LEFTY)
                HandleStick(event.caxis.which, event.caxis.axis, event.caxis.value, timestamp, world);
            break;
        case SDL_TEXTINPUT: input.QueueText(event.text.text); break;
        case SDL_DROPFILE:
            if (event.drop.file) {
                input.QueueDroppedFile(event.drop.file);
                SDL_free(event.drop.file);
            }
            break;
        default: break;
    }
}

bool Platform::IsMinimised() const { return minimised || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0; }

void Platform::PaceFrame() {
    EndFrame();
    while (WaitForPress()) {}
}

void Platform::EndFrame() {
    waitUntil = 0;
    if (IsMinimised()) {
        // Nothing to show: wake for the next event or a few times a second, not at full speed.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(MINIMISED_WAIT_MS));
        pacer->Reset();
        return;
    }
    const bool timerBefore = pacer->UsesTimer();
    const std::uint64_t wait = pacer->EndFrame(SDL_GetPerformanceCounter(), graphics->LastFramePresented());
    if (!timerBefore && pacer->UsesTimer())
        Engine::Log::Info("Presenting does not wait for the display; frames are paced by a timer");
    waitUntil = SDL_GetPerformanceCounter() + wait;
}

namespace {

// A finger, mouse button, key or controller button going down: what plays a tile.
bool IsPress(const SDL_Event& event) {
    switch (event.type) {
        case SDL_FINGERDOWN:
        case SDL_MOUSEBUTTONDOWN:
        case SDL_CONTROLLERBUTTONDOWN: return true;
        case SDL_KEYDOWN: return event.key.repeat == 0;
        default: return false;
    }
}

}  // namespace

bool Platform::WaitForPress() {
    // Wait for the pace, taking events from SDL as they come so each carries its own moment.
    const std::uint64_t frequency = SDL_GetPerformanceFrequency();
    for (;;) {
        const std::uint64_t counter = SDL_GetPerformanceCounter();
        if (counter >= waitUntil) return false;
        const auto leftMs = static_cast<int>((waitUntil - counter) * 1000 / frequency);
        if (leftMs <= 0) {
            // Under a millisecond left: take what has arrived without sleeping; the frame is due.
            SDL_PumpEvents();
            SDL_Event event;
            while (SDL_PeepEvents(&event, 1, SDL_GETEVENT, SDL_FIRSTEVENT, SDL_LASTEVENT) == 1)
                waiting.push_back({event, SDL_GetPerformanceCounter()});
            waitUntil = 0;
            return false;
        }
        SDL_Event event;
        if (SDL_WaitEventTimeout(&event, leftMs) == 1) {
            waiting.push_back({event, SDL_GetPerformanceCounter()});
            if (IsPress(event)) return true;
        }
    }
}

bool Platform::SetClipboardText(const std::string& text) { return SDL_SetClipboardText(text.c_str()) == 0; }

std::string Platform::ClipboardText() {
    char* text = SDL_GetClipboardText();
    std::string copy = text ? text : "";
    SDL_free(text);
    return copy;
}

bool Platform::SavePng(const Image& image, const std::filesystem::path& file, std::string& error) {
    if (image.width <= 0 || image.height <= 0 ||
        image.rgba.size() != static_cast<std::size_t>(image.width) * static_cast<std::size_t>(image.height) * 4) {
        error = "no frame to write";
        return false;
    }
    SDL_Surface* surface =
        SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width, image.height, 32,
                                           image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    const bool written = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!written) error = IMG_GetError();
    SDL_FreeSurface(surface);
    return written;
}

}  // namespace Sdl
