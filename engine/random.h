#pragma once
// The game's random numbers: a small PCG generator (32-bit output, 64-bit state) of our own, so a seed
// gives the same sequence on every platform and compiler (the standard distributions do not promise that).

#include <cstdint>

namespace Engine {

class Random {
public:
    explicit Random(std::uint64_t seed = 0x5EED) { Seed(seed); }

    // Restarts the sequence: the same seed always gives the same numbers.
    void Seed(std::uint64_t seed);

    // A uniform integer in [lo, hiExclusive); lo when the range is empty (hiExclusive <= lo).
    int Range(int lo, int hiExclusive);

    // A uniform float in [lo, hiInclusive] (both ends reachable); lo when hiInclusive <= lo.
    float Range(float lo, float hiInclusive);

    // A uniform float in [0, 1): safe to scale into an index.
    float Value01();

    // The next raw 32 bits.
    std::uint32_t NextU32();

private:
    // An unbiased integer in [0, bound) for bound >= 1.
    std::uint32_t Below(std::uint32_t bound);

    std::uint64_t state = 0;
    std::uint64_t increment = 0;
};

}  // namespace Engine
