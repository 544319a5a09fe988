#include "platform/sdl/sized_copies.h"

#include <string>

#include "engine/log.h"

namespace Sdl {
namespace {

std::uint32_t Packed(const SDL_Color& c) {
    return static_cast<std::uint32_t>(c.r) | static_cast<std::uint32_t>(c.g) << 8 |
           static_cast<std::uint32_t>(c.b) << 16 | static_cast<std::uint32_t>(c.a) << 24;
}

std::size_t Area(const SizedCopies::Key& key) {
    return static_cast<std::size_t>(key.width) * static_cast<std::size_t>(key.height);
}

}  // namespace

bool SizedCopies::Key::operator==(const Key& other) const {
    return source == other.source && region.x == other.region.x && region.y == other.region.y &&
           region.w == other.region.w && region.h == other.region.h && width == other.width && height == other.height &&
           Packed(tint) == Packed(other.tint);
}

std::size_t SizedCopies::KeyHash::operator()(const Key& key) const {
    std::uint64_t h = key.source * 0x9E3779B97F4A7C15ull;
    const auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x100000001B3ull; };
    mix(static_cast<std::uint32_t>(key.region.x) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.region.y))
                                                       << 32);
    mix(static_cast<std::uint32_t>(key.region.w) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.region.h))
                                                       << 32);
    mix(static_cast<std::uint32_t>(key.width) | static_cast<std::uint64_t>(static_cast<std::uint32_t>(key.height))
                                                    << 32);
    mix(Packed(key.tint));
    return static_cast<std::size_t>(h ^ (h >> 29));
}

SizedCopies::SizedCopies(SDL_Renderer& sdlRenderer) : renderer(sdlRenderer) {}

SizedCopies::~SizedCopies() {
    for (auto& [key, entry] : entries)
        if (entry.copy) SDL_DestroyTexture(entry.copy);
}

std::size_t SizedCopies::Count() const {
    std::size_t count = 0;
    for (const auto& [key, entry] : entries) count += entry.copy ? 1 : 0;
    return count;
}

SizedCopies::Entry& SizedCopies::Use(const Key& key, std::uint64_t frame) {
    auto [it, first] = entries.try_emplace(key);
    Entry& entry = it->second;
    if (first) {
        entry.usedBefore = frame;  // never: not the frame before this one
        entry.lastUsed = frame;
    } else if (entry.lastUsed != frame) {
        entry.usedBefore = entry.lastUsed;
        entry.lastUsed = frame;
    }
    return entry;
}

SDL_Texture* SizedCopies::Kept(const Key& key, Entry& entry, SDL_Texture* texture, std::uint64_t frame, bool& made) {
    // Kept once drawn in two frames running: a draw that changes every frame is never copied, nor one
    // that only comes back now and then (a size that a pulse passes through).
    if (entry.copy || entry.failed || entry.usedBefore + 1 != frame) return entry.copy;
    // Full: the copies not drawn in this frame or the last make room; drawn directly while none do.
    if (pixels + Area(key) > MAX_PIXELS) Evict(frame, 1);
    if (pixels + Area(key) > MAX_PIXELS) return nullptr;
    entry.copy = Make(key, texture);
    made = true;
    if (!entry.copy) {
        entry.failed = true;
        return nullptr;
    }
    pixels += Area(key);
    return entry.copy;
}

SDL_Texture* SizedCopies::Find(const Key& key, SDL_Texture* texture, std::uint64_t frame, bool& made,
                               std::uint8_t& opacity) {
    made = false;
    opacity = 255;
    if (!texture || key.width <= 0 || key.height <= 0 || key.region.w <= 0 || key.region.h <= 0) return nullptr;
    Entry& exact = Use(key, frame);
    if (SDL_Texture* copy = Kept(key, exact, texture, frame, made);
        copy || exact.usedBefore + 1 == frame || key.tint.a == 255)
        return copy;
    // Not drawn at this opacity in the frame before (a fade, or the first frame): the copy at full
    // opacity serves, its opacity set where it is drawn.
    Key opaque = key;
    opaque.tint.a = 255;
    SDL_Texture* copy = Kept(opaque, Use(opaque, frame), texture, frame, made);
    if (copy) opacity = key.tint.a;
    return copy;
}

SDL_Texture* SizedCopies::Make(const Key& key, SDL_Texture* texture) {
    SDL_Texture* copy =
        SDL_CreateTexture(&renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_TARGET, key.width, key.height);
    if (!copy) {
        Engine::Log::Warning(std::string("A texture copy could not be made: ") + SDL_GetError());
        return nullptr;
    }
    SDL_Texture* target = SDL_GetRenderTarget(&renderer);
    Uint8 r = 255, g = 255, b = 255, a = 255;
    SDL_BlendMode blend = SDL_BLENDMODE_BLEND;
    SDL_GetTextureColorMod(texture, &r, &g, &b);
    SDL_GetTextureAlphaMod(texture, &a);
    SDL_GetTextureBlendMode(texture, &blend);
    bool drawn = SDL_SetRenderTarget(&renderer, copy) == 0;
    if (drawn) {
        // The region's pixels, tinted, replace the clear copy: the same scaling and tinting a direct
        // draw does, with the blending left for the copy's own draw.
        SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_NONE);
        SDL_SetRenderDrawColor(&renderer, 0, 0, 0, 0);
        SDL_RenderClear(&renderer);
        SDL_SetTextureColorMod(texture, key.tint.r, key.tint.g, key.tint.b);
        SDL_SetTextureAlphaMod(texture, key.tint.a);
        SDL_SetTextureBlendMode(texture, SDL_BLENDMODE_NONE);
        drawn = SDL_RenderCopy(&renderer, texture, &key.region, nullptr) == 0;
        SDL_SetRenderTarget(&renderer, target);
        SDL_SetRenderDrawBlendMode(&renderer, SDL_BLENDMODE_BLEND);
    }
    SDL_SetTextureColorMod(texture, r, g, b);
    SDL_SetTextureAlphaMod(texture, a);
    SDL_SetTextureBlendMode(texture, blend);
    if (!drawn) {
        Engine::Log::Warning(std::string("A texture copy could not be drawn: ") + SDL_GetError());
        SDL_DestroyTexture(copy);
        return nullptr;
    }
    SDL_SetTextureBlendMode(copy, SDL_BLENDMODE_BLEND);
    return copy;
}

void SizedCopies::Evict(std::uint64_t frame) { Evict(frame, KEEP_UNUSED_FRAMES); }

void SizedCopies::Evict(std::uint64_t frame, std::uint64_t unusedFrames) {
    for (auto it = entries.begin(); it != entries.end();) {
        if (it->second.lastUsed + unusedFrames < frame) {
            if (it->second.copy) {
                SDL_DestroyTexture(it->second.copy);
                pixels -= Area(it->first);
            }
            it = entries.erase(it);
        } else {
            ++it;
        }
    }
}

}  // namespace Sdl
