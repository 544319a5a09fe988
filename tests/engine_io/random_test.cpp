#include "engine/random.h"

#include <climits>
#include <vector>

#include <gtest/gtest.h>

namespace {

using Engine::Random;

std::vector<std::uint32_t> Draws(Random& random, int count) {
    std::vector<std::uint32_t> out;
    for (int i = 0; i < count; ++i) out.push_back(random.NextU32());
    return out;
}

TEST(Random, ASeedAlwaysGivesTheSameSequenceAndSeedsDiffer) {
    Random a(42), b(42), c(43);
    const auto first = Draws(a, 64);
    EXPECT_EQ(first, Draws(b, 64));
    EXPECT_NE(first, Draws(c, 64));
    a.Seed(42);
    EXPECT_EQ(first, Draws(a, 64));
}

struct IntRangeCase {
    int lo, hi;
};

TEST(Random, IntegerRangesStayInsideAndEmptyRangesGiveLo) {
    const IntRangeCase cases[] = {
        {0, 1}, {0, 4}, {-5, 5}, {-3, -1}, {INT_MIN, INT_MAX}, {INT_MAX - 2, INT_MAX}, {INT_MIN, INT_MIN + 3}};
    Random random(7);
    for (const auto& c : cases) {
        int lowest = INT_MAX, highest = INT_MIN;
        for (int i = 0; i < 2000; ++i) {
            const int v = random.Range(c.lo, c.hi);
            ASSERT_GE(v, c.lo) << c.lo << ".." << c.hi;
            ASSERT_LT(v, c.hi) << c.lo << ".." << c.hi;
            lowest = std::min(lowest, v);
            highest = std::max(highest, v);
        }
        if (static_cast<long long>(c.hi) - c.lo <= 10) {
            EXPECT_EQ(lowest, c.lo) << c.lo << ".." << c.hi;
            EXPECT_EQ(highest, c.hi - 1) << c.lo << ".." << c.hi;
        }
    }
    EXPECT_EQ(random.Range(5, 5), 5);
    EXPECT_EQ(random.Range(5, -5), 5);
}

TEST(Random, IntegerRangeIsUniform) {
    Random random(1234);
    constexpr int BUCKETS = 6;
    constexpr int DRAWS = 60000;
    int counts[BUCKETS] = {};
    for (int i = 0; i < DRAWS; ++i) ++counts[random.Range(0, BUCKETS)];
    double chiSquare = 0;
    const double expected = static_cast<double>(DRAWS) / BUCKETS;
    for (int count : counts) chiSquare += (count - expected) * (count - expected) / expected;
    EXPECT_LT(chiSquare, 20.5);  // 5 degrees of freedom, p < 0.001
}

TEST(Random, FloatRangeReachesBothEndsAndValue01StaysBelowOne) {
    Random random(99);
    bool sawLo = false, sawHi = false;
    for (int i = 0; i < 200000 && !(sawLo && sawHi); ++i) {
        const float v = random.Range(2.0f, 2.0f + 1.0f / 1024);
        ASSERT_GE(v, 2.0f);
        ASSERT_LE(v, 2.0f + 1.0f / 1024);
        sawLo |= v == 2.0f;
        sawHi |= v == 2.0f + 1.0f / 1024;
    }
    EXPECT_TRUE(sawLo && sawHi);
    double sum = 0;
    for (int i = 0; i < 100000; ++i) {
        const float v = random.Value01();
        ASSERT_GE(v, 0.0f);
        ASSERT_LT(v, 1.0f);
        sum += v;
    }
    EXPECT_NEAR(sum / 100000, 0.5, 0.01);
    EXPECT_EQ(random.Range(3.0f, 3.0f), 3.0f);
    EXPECT_EQ(random.Range(3.0f, 1.0f), 3.0f);
    const float huge = random.Range(-3.0e38f, 3.0e38f);
    EXPECT_TRUE(huge >= -3.0e38f && huge <= 3.0e38f);
}

}  // namespace
