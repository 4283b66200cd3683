// The FIFO between SDL's audio thread and the GUI thread: order kept across the ring's wrap, overflow
// dropped and counted, nothing lost or duplicated when both sides run at once.
#include <gtest/gtest.h>

#include <numeric>
#include <thread>
#include <vector>

#include "backends/sdl2/SampleFifo.h"

namespace {

using platform::sdl2::SampleFifo;

TEST(SampleFifo, KeepsOrderAcrossTheWrapAndDropsWhatDoesNotFit) {
    SampleFifo fifo(5);
    const int16_t in[] = {1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(fifo.Push(in, 3), 3u);
    int16_t out[8] = {};
    EXPECT_EQ(fifo.Pop(out, 2), 2u);      // 1 2
    EXPECT_EQ(fifo.Push(in + 3, 4), 4u);  // wraps: 3 4 5 6 7
    EXPECT_EQ(fifo.Room(), 0u);
    EXPECT_EQ(fifo.Push(in, 2), 0u);
    EXPECT_EQ(fifo.Dropped(), 2u);
    EXPECT_EQ(fifo.Pop(out, 8), 5u);
    EXPECT_EQ(std::vector<int16_t>(out, out + 5), (std::vector<int16_t>{3, 4, 5, 6, 7}));
    EXPECT_EQ(fifo.Pop(out, 8), 0u);
    fifo.Push(in, 4);
    fifo.Clear();
    EXPECT_EQ(fifo.Size(), 0u);
    EXPECT_EQ(fifo.Room(), 5u);
}

TEST(SampleFifo, AProducerAndAConsumerThreadPassEverySampleOnceInOrder) {
    SampleFifo fifo(300);
    constexpr int kTotal = 200000;
    std::thread producer([&] {
        std::vector<int16_t> chunk(97);
        for (int sent = 0; sent < kTotal;) {
            int n = std::min<int>(chunk.size(), kTotal - sent);
            std::iota(chunk.begin(), chunk.begin() + n, static_cast<int16_t>(sent));
            size_t taken = 0;
            while (taken < static_cast<size_t>(n)) {  // a producer that waits for room loses nothing
                size_t room = std::min(fifo.Room(), static_cast<size_t>(n) - taken);
                taken += fifo.Push(chunk.data() + taken, room);
                std::this_thread::yield();
            }
            sent += n;
        }
    });
    std::vector<int16_t> got;
    int16_t buffer[64];
    while (got.size() < static_cast<size_t>(kTotal)) {
        size_t n = fifo.Pop(buffer, 64);
        got.insert(got.end(), buffer, buffer + n);
        if (n == 0)
            std::this_thread::yield();
    }
    producer.join();
    EXPECT_EQ(fifo.Dropped(), 0u);
    for (int i = 0; i < kTotal; ++i) ASSERT_EQ(got[i], static_cast<int16_t>(i)) << "sample " << i;
}

}  // namespace
