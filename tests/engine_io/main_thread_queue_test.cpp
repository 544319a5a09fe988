#include "engine/main_thread_queue.h"

#include <atomic>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "tests/engine_io/allocation_counter.h"

namespace {

using Engine::MainThreadQueue;

TEST(MainThreadQueue, RunsInPostOrderAndDefersWhatIsPostedWhileDraining) {
    MainThreadQueue queue;
    std::vector<int> ran;
    queue.Post([&] { ran.push_back(1); });
    queue.Post([&] {
        ran.push_back(2);
        queue.Post([&] { ran.push_back(4); });
        EXPECT_EQ(queue.Drain(), 0);  // re-entrant drain does nothing
    });
    queue.Post([&] { ran.push_back(3); });
    queue.Post(nullptr);

    EXPECT_EQ(queue.Drain(), 3);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3}));
    EXPECT_EQ(queue.Pending(), 1);
    EXPECT_EQ(queue.Drain(), 1);
    EXPECT_EQ(ran, (std::vector<int>{1, 2, 3, 4}));
    EXPECT_EQ(queue.Drain(), 0);
}

TEST(MainThreadQueue, PostsFromManyThreadsAllRunOnceInEachThreadsOrder) {
    MainThreadQueue queue;
    constexpr int THREADS = 4;
    constexpr int EACH = 2000;
    std::vector<std::vector<int>> seen(THREADS);
    std::atomic<bool> go{false};
    std::vector<std::thread> posters;
    for (int t = 0; t < THREADS; ++t) {
        posters.emplace_back([&, t] {
            while (!go.load()) std::this_thread::yield();
            for (int i = 0; i < EACH; ++i) queue.Post([&seen, t, i] { seen[t].push_back(i); });
        });
    }
    go = true;
    int ran = 0;
    // Drain concurrently with the posters, like frames during downloads.
    while (ran < THREADS * EACH) ran += queue.Drain();
    for (auto& poster : posters) poster.join();
    EXPECT_EQ(queue.Drain(), 0);
    for (int t = 0; t < THREADS; ++t) {
        ASSERT_EQ(seen[t].size(), static_cast<std::size_t>(EACH)) << "thread " << t;
        for (int i = 0; i < EACH; ++i) ASSERT_EQ(seen[t][i], i) << "thread " << t;
    }
}

TEST(MainThreadQueue, DrainingAnEmptyQueueAllocatesNothing) {
    MainThreadQueue queue;
    int counter = 0;
    queue.Post([&] { ++counter; });
    queue.Drain();
    const long before = EngineIoTest::AllocationCount();
    for (int frame = 0; frame < 1000; ++frame) queue.Drain();
    EXPECT_EQ(EngineIoTest::AllocationCount(), before);
    EXPECT_EQ(counter, 1);
}

}  // namespace
