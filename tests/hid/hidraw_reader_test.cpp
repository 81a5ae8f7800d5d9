// The hidraw reader on a pipe in place of a node: reports arrive one per read, a stop returns
// while the node is silent, and the thread ends by itself when the node goes away.
#include "platform/hid/hidraw_reader.h"

#include <gtest/gtest.h>

#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace {

struct Pipe {
    int read = -1, write = -1;
    Pipe() {
        int fds[2];
        if (::pipe(fds) == 0) {
            read = fds[0];
            write = fds[1];
        }
    }
    ~Pipe() {
        if (write >= 0) ::close(write);
    }
};

struct Received {
    std::mutex lock;
    std::condition_variable changed;
    std::vector<std::vector<std::uint8_t>> reports;

    HidrawReader::Sink sink() {
        return [this](const std::uint8_t* data, std::size_t size) {
            std::lock_guard guard(lock);
            reports.emplace_back(data, data + size);
            changed.notify_all();
        };
    }
    bool waitFor(std::size_t count) {
        std::unique_lock guard(lock);
        return changed.wait_for(guard, std::chrono::seconds(10), [&] { return reports.size() >= count; });
    }
};

}  // namespace

TEST(HidrawReader, StopReturnsWhileTheNodeIsSilent) {
    Pipe node;
    ASSERT_GE(node.read, 0);
    Received received;
    HidrawReader reader;
    ASSERT_TRUE(reader.start(node.read, 64, received.sink()));
    EXPECT_TRUE(reader.running());
    reader.stop();
    EXPECT_FALSE(reader.running());
    EXPECT_TRUE(received.reports.empty());
    reader.stop();  // a second stop is harmless
}

TEST(HidrawReader, DeliversReportsUpToTheLongestLength) {
    Pipe node;
    Received received;
    HidrawReader reader;
    ASSERT_TRUE(reader.start(node.read, 4, received.sink()));
    const std::uint8_t first[] = {4, 1, 2, 3};
    ASSERT_EQ(::write(node.write, first, sizeof first), ssize_t(sizeof first));
    ASSERT_TRUE(received.waitFor(1));
    const std::uint8_t second[] = {4, 9};
    ASSERT_EQ(::write(node.write, second, sizeof second), ssize_t(sizeof second));
    ASSERT_TRUE(received.waitFor(2));
    reader.stop();
    EXPECT_EQ(received.reports[0], (std::vector<std::uint8_t>{4, 1, 2, 3}));
    EXPECT_EQ(received.reports[1], (std::vector<std::uint8_t>{4, 9}));
}

TEST(HidrawReader, EndsByItselfWhenTheNodeGoesAway) {
    Received received;
    HidrawReader reader;
    {
        Pipe node;
        ASSERT_TRUE(reader.start(node.read, 64, received.sink()));
        const std::uint8_t last[] = {4, 7};
        ASSERT_EQ(::write(node.write, last, sizeof last), ssize_t(sizeof last));
    }  // the writing end closes: hang-up after the last report
    ASSERT_TRUE(received.waitFor(1));
    reader.stop();  // joins a thread that has already ended
    EXPECT_EQ(received.reports.size(), 1u);
}

TEST(HidrawReader, RefusesABadDescriptor) {
    HidrawReader reader;
    EXPECT_FALSE(reader.start(-1, 64, [](const std::uint8_t*, std::size_t) {}));
    EXPECT_FALSE(reader.running());
}
