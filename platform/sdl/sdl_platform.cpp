#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <SDL_image.h>

#include <algorithm>
#include <string_view>

#include "engine/log.h"
#include "engine/world.h"

namespace Sdl {
namespace {

constexpr int MIN_WINDOW_WIDTH = 90;
constexpr int MIN_WINDOW_HEIGHT = 160;
constexpr Uint32 MINIMISED_WAIT_MS = 100;

} // namespace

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
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0", SDL_HINT_OVERRIDE);
    auto platform = std::make_unique<Platform>(Passkey{});
    const int width = std::max(options.width, MIN_WINDOW_WIDTH);
    const int height = std::max(options.height, MIN_WINDOW_HEIGHT);
    platform->window = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width, height,
                                        SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!platform->window) {
        error = std::string("The window could not be opened: ") + SDL_GetError();
        return nullptr;
    }
    SDL_SetWindowMinimumSize(platform->window, MIN_WINDOW_WIDTH, MIN_WINDOW_HEIGHT);

    if (!options.software && !offscreen) {
        Uint32 flags = SDL_RENDERER_ACCELERATED;
        if (options.vsync) flags |= SDL_RENDERER_PRESENTVSYNC;
        platform->renderer = SDL_CreateRenderer(platform->window, -1, flags);
        if (!platform->renderer)
            Engine::Log::Warning(std::string("Accelerated renderer unavailable, drawing in software: ") + SDL_GetError());
    }
    if (!platform->renderer) platform->renderer = SDL_CreateRenderer(platform->window, -1, SDL_RENDERER_SOFTWARE);
    if (!platform->renderer) {
        error = std::string("No renderer could be created: ") + SDL_GetError();
        return nullptr;
    }

    SDL_RendererInfo info{};
    SDL_GetRendererInfo(platform->renderer, &info);
    platform->rendererName = info.name ? info.name : "unknown";
    SDL_DisplayMode mode{};
    const bool displayAt60 = SDL_GetWindowDisplayMode(platform->window, &mode) == 0 && mode.refresh_rate >= 58 &&
                             mode.refresh_rate <= 62;
    platform->pacer = std::make_unique<FramePacer>(SDL_GetPerformanceFrequency(),
                                                   (info.flags & SDL_RENDERER_PRESENTVSYNC) && displayAt60);
    platform->graphics = std::make_unique<Graphics>(*platform->renderer);
    return platform;
}

Platform::~Platform() {
    graphics.reset();
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    // The last user of SDL also releases what SDL keeps for the whole process.
    if (SDL_WasInit(SDL_INIT_EVERYTHING) == 0) SDL_Quit();
}

Engine::Key Platform::KeyOfScancode(int scancode) {
    using Engine::Key;
    const auto code = static_cast<SDL_Scancode>(scancode);
    switch (code) {
    case SDL_SCANCODE_D: return Key::D;
    case SDL_SCANCODE_F: return Key::F;
    case SDL_SCANCODE_J: return Key::J;
    case SDL_SCANCODE_K: return Key::K;
    case SDL_SCANCODE_ESCAPE: return Key::Escape;
    case SDL_SCANCODE_AC_BACK: return Key::Back;
    case SDL_SCANCODE_SPACE: return Key::Space;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return Key::Enter;
    case SDL_SCANCODE_UP: return Key::Up;
    case SDL_SCANCODE_DOWN: return Key::Down;
    case SDL_SCANCODE_LEFT: return Key::Left;
    case SDL_SCANCODE_RIGHT: return Key::Right;
    case SDL_SCANCODE_TAB: return Key::Tab;
    case SDL_SCANCODE_BACKSPACE: return Key::Backspace;
    case SDL_SCANCODE_A: return Key::A;
    case SDL_SCANCODE_B: return Key::B;
    case SDL_SCANCODE_C: return Key::C;
    case SDL_SCANCODE_E: return Key::E;
    case SDL_SCANCODE_G: return Key::G;
    case SDL_SCANCODE_H: return Key::H;
    case SDL_SCANCODE_I: return Key::I;
    case SDL_SCANCODE_L: return Key::L;
    case SDL_SCANCODE_M: return Key::M;
    case SDL_SCANCODE_N: return Key::N;
    case SDL_SCANCODE_O: return Key::O;
    case SDL_SCANCODE_P: return Key::P;
    case SDL_SCANCODE_Q: return Key::Q;
    case SDL_SCANCODE_R: return Key::R;
    case SDL_SCANCODE_S: return Key::S;
    case SDL_SCANCODE_T: return Key::T;
    case SDL_SCANCODE_U: return Key::U;
    case SDL_SCANCODE_V: return Key::V;
    case SDL_SCANCODE_W: return Key::W;
    case SDL_SCANCODE_X: return Key::X;
    case SDL_SCANCODE_Y: return Key::Y;
    case SDL_SCANCODE_Z: return Key::Z;
    default: break;
    }
    if (code >= SDL_SCANCODE_F1 && code <= SDL_SCANCODE_F12)
        return static_cast<Key>(static_cast<int>(Key::F1) + (code - SDL_SCANCODE_F1));
    if (code >= SDL_SCANCODE_1 && code <= SDL_SCANCODE_9)
        return static_cast<Key>(static_cast<int>(Key::Num1) + (code - SDL_SCANCODE_1));
    if (code == SDL_SCANCODE_0) return Key::Num0;
    return Key::Unknown;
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

void Platform::PumpEvents(Engine::World& world) {
    SDL_Event event;
    while (SDL_PollEvent(&event)) HandleEvent(event, world);
}

void Platform::HandleEvent(const SDL_Event& event, Engine::World& world) {
    Engine::Input& input = world.GetInput();
    const double now = world.GetTime().Clock().Realtime();
    const Uint32 ticks = SDL_GetTicks();
    const double age = ticks >= event.common.timestamp ? (ticks - event.common.timestamp) / 1000.0 : 0.0;
    const double timestamp = std::max(0.0, now - age);

    switch (event.type) {
    case SDL_QUIT:
    case SDL_APP_TERMINATING:
        world.RequestQuit();
        break;
    case SDL_APP_WILLENTERBACKGROUND:
    case SDL_APP_DIDENTERBACKGROUND:
        SetPaused(true, world);
        break;
    case SDL_APP_DIDENTERFOREGROUND:
        SetPaused(false, world);
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_MINIMIZED:
            minimised = true;
            SetPaused(true, world);
            break;
        case SDL_WINDOWEVENT_HIDDEN:
        case SDL_WINDOWEVENT_FOCUS_LOST:
            SetPaused(true, world);
            break;
        case SDL_WINDOWEVENT_RESTORED:
        case SDL_WINDOWEVENT_MAXIMIZED:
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
            mousePosition = WindowToReference({static_cast<float>(event.button.x), static_cast<float>(event.button.y)});
            input.QueueTouch(0, Engine::TouchPhase::Began, mousePosition, timestamp);
        }
        break;
    case SDL_MOUSEMOTION:
        if (event.motion.which != SDL_TOUCH_MOUSEID && mouseDown) {
            mousePosition = WindowToReference({static_cast<float>(event.motion.x), static_cast<float>(event.motion.y)});
            input.QueueTouch(0, Engine::TouchPhase::Moved, mousePosition, timestamp);
        }
        break;
    case SDL_MOUSEBUTTONUP:
        if (event.button.which != SDL_TOUCH_MOUSEID && event.button.button == SDL_BUTTON_LEFT && mouseDown) {
            mouseDown = false;
            input.QueueTouch(0, Engine::TouchPhase::Ended,
                             WindowToReference({static_cast<float>(event.button.x), static_cast<float>(event.button.y)}), timestamp);
        }
        break;
    case SDL_FINGERDOWN:
    case SDL_FINGERMOTION:
    case SDL_FINGERUP: {
        const bool known = fingers.count(event.tfinger.fingerId) > 0;
        if (event.type != SDL_FINGERDOWN && !known) break;  // began before we looked (e.g. while paused)
        int windowWidth = 0, windowHeight = 0;
        SDL_GetWindowSize(window, &windowWidth, &windowHeight);
        const Engine::Vec2 position = WindowToReference(
            {event.tfinger.x * static_cast<float>(windowWidth), event.tfinger.y * static_cast<float>(windowHeight)});
        const int id = FingerSlot(event.tfinger.fingerId);
        fingers[event.tfinger.fingerId].position = position;
        const Engine::TouchPhase phase = event.type == SDL_FINGERDOWN ? (known ? Engine::TouchPhase::Moved : Engine::TouchPhase::Began)
                                       : event.type == SDL_FINGERMOTION ? Engine::TouchPhase::Moved
                                                                        : Engine::TouchPhase::Ended;
        input.QueueTouch(id, phase, position, timestamp);
        if (event.type == SDL_FINGERUP) fingers.erase(event.tfinger.fingerId);
        break;
    }
    case SDL_KEYDOWN:
    case SDL_KEYUP: {
        if (event.key.repeat) break;
        const Engine::Key key = KeyOfScancode(event.key.keysym.scancode);
        if (key != Engine::Key::Unknown) input.QueueKey(key, event.type == SDL_KEYDOWN, timestamp);
        break;
    }
    case SDL_TEXTINPUT:
        input.QueueText(event.text.text);
        break;
    default: break;
    }
}

bool Platform::IsMinimised() const { return minimised || (SDL_GetWindowFlags(window) & SDL_WINDOW_MINIMIZED) != 0; }

void Platform::PaceFrame() {
    if (IsMinimised()) {
        // Nothing to show: wake for the next event or a few times a second, not at full speed.
        SDL_WaitEventTimeout(nullptr, static_cast<int>(MINIMISED_WAIT_MS));
        pacer->Reset();
        return;
    }
    const bool timerBefore = pacer->UsesTimer();
    const std::uint64_t wait = pacer->EndFrame(SDL_GetPerformanceCounter());
    if (!timerBefore && pacer->UsesTimer())
        Engine::Log::Info("Presenting does not wait for the display; frames are paced by a timer");
    const std::uint64_t waitMs = wait * 1000 / SDL_GetPerformanceFrequency();
    if (waitMs > 0) SDL_Delay(static_cast<Uint32>(waitMs));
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
    SDL_Surface* surface = SDL_CreateRGBSurfaceWithFormatFrom(const_cast<std::uint8_t*>(image.rgba.data()), image.width,
                                                              image.height, 32, image.width * 4, SDL_PIXELFORMAT_RGBA32);
    if (!surface) {
        error = SDL_GetError();
        return false;
    }
    const bool written = IMG_SavePNG(surface, file.string().c_str()) == 0;
    if (!written) error = IMG_GetError();
    SDL_FreeSurface(surface);
    return written;
}

} // namespace Sdl
