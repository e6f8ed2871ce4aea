/*
 * Tests the conversion of a frame behind a descriptor to RGBA and the pool of output buffers it
 * draws on. The fixture's tests put a fake converter in place, so that pooling and the handling of
 * byte counts can be checked without real frames; the last test runs with the fake removed and
 * passes memfds. Converter and pool are shared by the whole process, so the tests must reset them
 * around their work.
 */
#include "dmafold/dmafold.h"

#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "frame_samples.h"

namespace zv {
namespace {

// A converter that fills the output with the descriptor's number and answers what it is told.
std::ptrdiff_t g_answer = -1;  // -1: the capacity
// The capacity offered in each call, in call order.
std::vector<std::size_t> g_capacities;

std::size_t fillingConverter(std::int32_t fd, std::int32_t, std::int32_t, std::int32_t, std::uint8_t* out,
                             std::size_t capacity, std::int32_t) {
    g_capacities.push_back(capacity);
    std::memset(out, fd & 0xFF, capacity);
    // A negative answer other than -1 wraps to a huge count: -3 becomes the largest size_t less 2.
    return g_answer == -1 ? capacity : static_cast<std::size_t>(g_answer);
}

class DmafoldTest : public ::testing::Test {
protected:
    void SetUp() override {
        Dmafold::clearPool();
        Dmafold::setConvertFunction(&fillingConverter);
        g_answer = -1;
        g_capacities.clear();
    }
    void TearDown() override {
        Dmafold::setConvertFunction(nullptr);
        Dmafold::clearPool();
    }
};

TEST_F(DmafoldTest, PoolKeepsFourSizesAndDropsTheSmallest) {
    // A buffer takes width x height x 4 bytes, so these widths ask for 12, 4, 16 and 8; the pool
    // lists them in ascending order.
    for (int width : {3, 1, 4, 2}) ASSERT_TRUE(Dmafold::convertDmaToRgba(5, width, 1, 1, 30).has_value());
    EXPECT_EQ(Dmafold::pooledCapacities(), (std::vector<std::size_t>{4, 8, 12, 16}));
    // Width 5 needs 20 bytes, a fifth size. The smallest, 4, has to go, although 12 has been there
    // longest.
    ASSERT_TRUE(Dmafold::convertDmaToRgba(5, 5, 1, 1, 30).has_value());
    EXPECT_EQ(Dmafold::pooledCapacities(), (std::vector<std::size_t>{8, 12, 16, 20}));
    EXPECT_EQ(g_capacities, (std::vector<std::size_t>{12, 4, 16, 8, 20}));
}

TEST_F(DmafoldTest, SameSizeReusesTheBufferUnlessTheLastFrameIsStillHeld) {
    const std::uint8_t* firstAddress = nullptr;
    {
        // The inner scope lets go of the first frame before the next call; only its address is
        // kept, for comparison.
        const auto first = Dmafold::convertDmaToRgba(7, 2, 2, 1, 30);
        ASSERT_TRUE(first);
        firstAddress = first->data();
    }
    const auto second = Dmafold::convertDmaToRgba(9, 2, 2, 1, 30);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->data(), firstAddress) << "a released frame's buffer is reused";
    EXPECT_EQ(second->size, 16u);

    // A consumer that still holds the second frame keeps its bytes through the next conversion.
    const auto third = Dmafold::convertDmaToRgba(11, 2, 2, 1, 30);
    ASSERT_TRUE(third);
    EXPECT_NE(third->data(), second->data());
    EXPECT_EQ(second->data()[0], 9);
    EXPECT_EQ(third->data()[15], 11);
    // One pooled size, though two buffers of 16 bytes are alive: the older one lives on through
    // second.
    EXPECT_EQ(Dmafold::pooledCapacities().size(), 1u);
}

TEST_F(DmafoldTest, ZeroBytesIsNothingAndImpossibleCountsAreErrors) {
    g_answer = 0;
    EXPECT_FALSE(Dmafold::convertDmaToRgba(5, 2, 2, 1, 30).has_value());
    // 2 x 2 pixels make a capacity of 16, so 17 claims one byte more than there was room for.
    g_answer = 17;
    EXPECT_THROW(Dmafold::convertDmaToRgba(5, 2, 2, 1, 30), StateError);
    g_answer = -3;  // a negative count through the unsigned return
    EXPECT_THROW(Dmafold::convertDmaToRgba(5, 2, 2, 1, 30), StateError);
    g_answer = 10;
    const auto partial = Dmafold::convertDmaToRgba(5, 2, 2, 1, 30);
    ASSERT_TRUE(partial);
    // The size is the converter's count, not the buffer's capacity of 16.
    EXPECT_EQ(partial->size, 10u);
}

TEST(DmafoldPluginTest, ConvertsAMemfdFrameToRgbaAndClosesIt) {
    Dmafold::setConvertFunction(nullptr);
    const std::vector<std::uint8_t> frame = test::samples::redFrame(1, 16, 4);
    const int fd = ::memfd_create("test-frame", MFD_CLOEXEC);
    ASSERT_GE(fd, 0);
    ASSERT_EQ(::write(fd, frame.data(), frame.size()), static_cast<ssize_t>(frame.size()));

    const auto rgba = Dmafold::convertDmaToRgba(fd, 16, 4, 1, 30);
    ASSERT_TRUE(rgba);
    ASSERT_EQ(rgba->size, 16u * 4 * 4);
    EXPECT_GE(rgba->data()[0], 250);
    EXPECT_LE(rgba->data()[2], 4);
    EXPECT_EQ(rgba->data()[rgba->size - 1], 255);
    // F_GETFD fails on a closed descriptor, so -1 shows that the conversion closed it; the test
    // must not close it again.
    EXPECT_EQ(::fcntl(fd, F_GETFD), -1) << "the descriptor was taken over";

    // A frame shorter than its format: nothing, and still taken over.
    const int shortFd = ::memfd_create("short", MFD_CLOEXEC);
    ASSERT_EQ(::write(shortFd, frame.data(), 10), 10);
    EXPECT_FALSE(Dmafold::convertDmaToRgba(shortFd, 16, 4, 1, 30).has_value());
    EXPECT_EQ(::fcntl(shortFd, F_GETFD), -1);
    Dmafold::clearPool();
}

}  // namespace
}  // namespace zv
