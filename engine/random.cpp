#include "engine/random.h"

namespace Engine {

namespace {
constexpr std::uint64_t MULTIPLIER = 6364136223846793005ULL;
constexpr std::uint64_t STREAM = 1442695040888963407ULL;
}  // namespace

void Random::Seed(std::uint64_t seed) {
    state = 0;
    increment = STREAM | 1u;
    NextU32();
    state += seed;
    NextU32();
}

std::uint32_t Random::NextU32() {
    const std::uint64_t old = state;
    state = old * MULTIPLIER + increment;
    const auto xorShifted = static_cast<std::uint32_t>(((old >> 18u) ^ old) >> 27u);
    const auto rotation = static_cast<std::uint32_t>(old >> 59u);
    return (xorShifted >> rotation) | (xorShifted << ((32u - rotation) & 31u));
}

std::uint32_t Random::Below(std::uint32_t bound) {
    // Multiply-and-reject: exact uniformity without a division on the common path.
    std::uint64_t product = static_cast<std::uint64_t>(NextU32()) * bound;
    auto low = static_cast<std::uint32_t>(product);
    if (low < bound) {
        const std::uint32_t threshold = (0u - bound) % bound;
        while (low < threshold) {
            product = static_cast<std::uint64_t>(NextU32()) * bound;
            low = static_cast<std::uint32_t>(product);
        }
    }
    return static_cast<std::uint32_t>(product >> 32);
}

int Random::Range(int lo, int hiExclusive) {
    if (hiExclusive <= lo) return lo;
    const auto span = static_cast<std::uint32_t>(static_cast<std::int64_t>(hiExclusive) - lo);
    return static_cast<int>(static_cast<std::int64_t>(lo) + Below(span));
}

float Random::Range(float lo, float hiInclusive) {
    if (!(hiInclusive > lo)) return lo;
    // 24 random bits over 2^24 - 1 steps reach both ends exactly.
    const float t = static_cast<float>(NextU32() >> 8) / 16777215.0f;
    // Blending the ends (not lo + span * t) keeps huge ranges finite and hits hiInclusive at t = 1.
    const float value = lo * (1.0f - t) + hiInclusive * t;
    if (value < lo) return lo;
    return value > hiInclusive ? hiInclusive : value;
}

float Random::Value01() { return static_cast<float>(NextU32() >> 8) * (1.0f / 16777216.0f); }

}  // namespace Engine
