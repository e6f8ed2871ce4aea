#include <gtest/gtest.h>

#include "gyroscene_plugin.h"

using gyroscene::FrameImages;

// The render thread only writes an image that is neither the newest nor lent to the host.
TEST(FrameImages, WritableSkipsNewestAndLentImages) {
    FrameImages images(3, 2);
    for (const auto& image : images.images) {
        EXPECT_EQ(image.bytes, std::vector<uint8_t>(3 * 2 * 4, 0));
        EXPECT_EQ(image.record.buffer, image.bytes.data());
        EXPECT_EQ(image.record.width, 3u);
        EXPECT_EQ(image.record.height, 2u);
    }
    FrameImages::Image* first = images.newest;
    ASSERT_NE(first, nullptr);
    // The host holds the newest while the next two frames are drawn.
    ++first->lent;
    FrameImages::Image* second = images.writable();
    ASSERT_NE(second, nullptr);
    EXPECT_NE(second, first);
    images.newest = second;
    ++second->lent;  // a second copy starts on the new newest
    FrameImages::Image* third = images.writable();
    ASSERT_NE(third, nullptr);
    EXPECT_NE(third, first);
    EXPECT_NE(third, second);
    images.newest = third;
    EXPECT_EQ(images.writable(), nullptr) << "every other image is lent: skip the read-back";
    // The host's release hands the image back.
    first->record.release_callback(first->record.release_context);
    EXPECT_EQ(first->lent, 0);
    EXPECT_EQ(images.writable(), first);
}
