#include <gtest/gtest.h>

#include <QImage>

#include "app/app_icon.h"

namespace {

// The picture comes from the built-in SVG: a lost resource would draw nothing.
TEST(AppIcon, DrawsTheBuiltInPictureAtEverySize) {
    for (int size : {16, 32, 256}) {
        const QImage img = hb::app::appPicture(size).toImage();
        ASSERT_EQ(img.size(), QSize(size, size));
        EXPECT_EQ(qAlpha(img.pixel(0, 0)), 0) << size;  // the rounded corner stays clear
        const QColor ground = img.pixelColor(size * 5 / 64, size / 2);  // left of the bridge
        EXPECT_EQ(ground, QColor(0x20, 0x48, 0x8c)) << size;
    }
}

}  // namespace
