#pragma once
// Copies of texture regions made once at the size and tint they are drawn with. A renderer that draws
// in software scales, tints and blends a region pixel by pixel, through temporary surfaces, every time
// it is drawn; a kept copy at the final size with the tint applied is drawn by a plain blended copy
// instead, which costs a fraction of that. A region is kept once it is drawn the same way in two frames
// running (so a fading or zooming draw, different every frame, makes no copies), copies not drawn for a
// while are freed, and the copies together stay under a pixel budget: when it is reached, the copies
// not drawn in the last two frames make room.

#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include <SDL.h>

namespace Sdl {

class SizedCopies {
public:
    static constexpr std::uint64_t KEEP_UNUSED_FRAMES = 120;
    static constexpr std::size_t MAX_PIXELS = std::size_t{8} << 20;  // 32 MB of copies at most

    // What is drawn: `source` names the texture (a stable number chosen by the caller: the same number
    // always means the same pixels), `region` the part of it, `width` x `height` the size it lands at
    // and `tint` the colour and opacity it is multiplied by.
    struct Key {
        std::uint64_t source = 0;
        SDL_Rect region{};
        int width = 0;
        int height = 0;
        SDL_Color tint{};
        bool operator==(const Key& other) const;
    };

    // Draws with `renderer`, which must outlive this object.
    explicit SizedCopies(SDL_Renderer& renderer);
    ~SizedCopies();
    SizedCopies(const SizedCopies&) = delete;
    SizedCopies& operator=(const SizedCopies&) = delete;

    // The kept copy of `key`, tinted already and drawn blended at its own size with `opacity` (255 but
    // for a fade: a region whose opacity changes every frame is drawn from its copy at full opacity),
    // made now from `texture` when it was also drawn in the frame before; null when it is not kept
    // (yet): the caller draws the region itself. Making a copy changes the renderer's target and clip for a moment: the
    // caller sets its clip again when `made` is set.
    SDL_Texture* Find(const Key& key, SDL_Texture* texture, std::uint64_t frame, bool& made, std::uint8_t& opacity);
    // Frees the copies not drawn since `frame` - KEEP_UNUSED_FRAMES.
    void Evict(std::uint64_t frame);

    std::size_t Count() const;  // copies kept
    std::size_t Pixels() const { return pixels; }

private:
    struct KeyHash {
        std::size_t operator()(const Key& key) const;
    };
    struct Entry {
        SDL_Texture* copy = nullptr;
        std::uint64_t usedBefore = 0;  // the frame it was drawn in before the one it was last drawn in
        std::uint64_t lastUsed = 0;
        bool failed = false;  // could not be made: drawn directly from then on
    };
    Entry& Use(const Key& key, std::uint64_t frame);
    SDL_Texture* Kept(const Key& key, Entry& entry, SDL_Texture* texture, std::uint64_t frame, bool& made);
    SDL_Texture* Make(const Key& key, SDL_Texture* texture);
    void Evict(std::uint64_t frame, std::uint64_t unusedFrames);

    SDL_Renderer& renderer;
    std::unordered_map<Key, Entry, KeyHash> entries;
    std::size_t pixels = 0;
};

}  // namespace Sdl
