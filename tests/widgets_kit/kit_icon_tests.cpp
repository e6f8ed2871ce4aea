/*
 * Renders icons by name and judges them by their pixels. glyph turns a name into an image in one
 * fixed format, so that whole images can be compared and alpha values read; paintedPixels guards
 * against a blank picture that would pass a mere "differs" check. The tests tell three outcomes
 * apart: a real drawing, the framed initial of an unknown name and the mark of an asset that did
 * not load.
 */
#include "presentation/widgets/common/kit_icon.h"

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include "core/utils/svg_helper.h"

namespace zv {
namespace {

// size is in logical pixels and dpr multiplies it, so 24 at 2.0 gives an image of 48 by 48.
QImage glyph(const QString& name, const QColor& color = Qt::white, int size = 24, qreal dpr = 1.0) {
    return KitIcon::pixmap(name, QString(), color, size, dpr)
        .toImage()
        .convertToFormat(QImage::Format_ARGB32);
}

int paintedPixels(const QImage& image) {
    int painted = 0;
    for (int y = 0; y < image.height(); ++y) {
        // Faint edge pixels count too, since an alpha above 0 is enough.
        for (int x = 0; x < image.width(); ++x) painted += qAlpha(image.pixel(x, y)) > 0;
    }
    return painted;
}

// Each name draws its own picture from an installed asset: not the initial in a frame that a name
// without a drawing gets, not the mark of an asset that did not load, and in the tint only.
TEST(KitIconGlyphs, EveryNamedGlyphDrawsItsOwnPictureInTheTint) {
    const QStringList names = {"info_outline",
                               "error_outline",
                               "warning_rounded",
                               "warning",
                               "receipt_long",
                               "view_in_ar",
                               "close",
                               "picture_in_picture_alt",
                               "add",
                               "check",
                               "edit",
                               "refresh",
                               "settings",
                               "hourglass_empty",
                               "folder_open",
                               "folder",
                               "image",
                               "camera",
                               "camera_alt",
                               "play_arrow",
                               "clear",
                               "content_copy",
                               "code",
                               "check_circle",
                               "arrow_back_ios",
                               "arrow_forward_ios",
                               "system_update",
                               "analytics",
                               "download",
                               "upload"};
    const QColor tint(0x20, 0xA0, 0x60);
    // An asset that does not exist gives the picture of a failed load, in the same tint and size,
    // so a named glyph can be compared with it.
    const QImage broken = SvgHelper::renderSvg(QStringLiteral("glyphs/no_such_glyph"), tint, QSize(24, 24))
                              .toImage()
                              .convertToFormat(QImage::Format_ARGB32);
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        const QImage image = glyph(name, tint);
        EXPECT_GT(paintedPixels(image), 20);
        // The made-up name keeps the first letter: "close" is compared with "c_no_such_glyph". If
        // "close" had no drawing, both would show the same framed initial and be equal.
        EXPECT_NE(image, glyph(name.left(1) + QStringLiteral("_no_such_glyph"), tint));
        EXPECT_NE(image, broken);
        if (name.startsWith(QLatin1String("warning"))) continue;  // its mark is black
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QRgb p = image.pixel(x, y);
                // Only fully opaque pixels are compared. Edge pixels are partly transparent, and
                // their colour can be off by rounding.
                if (qAlpha(p) == 255) {
                    ASSERT_EQ(QColor(p), tint) << x << "," << y;
                }
            }
        }
    }
}

TEST(KitIconGlyphs, WarningCarriesADarkMarkOverAnyTint) {
    for (const QColor& tint : {QColor(Qt::white), QColor(0xF5, 0x8A, 0x1F)}) {
        const QImage image = glyph(QStringLiteral("warning"), tint);
        // The two points fit the drawing at size 24 only: (11, 12) lies on the mark and (7, 17) on
        // the body. The tints have a red of 255 and 245, so a mark drawn in the tint would fail
        // the limit of 100.
        const QRgb mark = image.pixel(11, 12);
        EXPECT_EQ(qAlpha(mark), 255);
        EXPECT_LT(qRed(mark), 100);
        const QRgb body = image.pixel(7, 17);
        EXPECT_EQ(QColor(body), tint);
    }
}

TEST(KitIconGlyphs, APixelRatioOfTwoDrawsInTwiceThePixels) {
    const QImage sharp = glyph(QStringLiteral("close"), Qt::white, 24, 2.0);
    EXPECT_EQ(sharp.size(), QSize(48, 48));
    // Equal to a drawing made at 48, so the glyph is rendered at the full resolution and not
    // enlarged from 24. QImage equality ignores the pixel ratio.
    EXPECT_EQ(sharp, glyph(QStringLiteral("close"), Qt::white, 48));
}

TEST(KitIconGlyphs, ANameWithoutADrawingShowsItsInitialInAFrame) {
    const QImage zebra = glyph(QStringLiteral("zebra"));
    EXPECT_GT(paintedPixels(zebra), 20);
    // Two unknown names with the same first letter give the same picture, so nothing but the
    // initial enters it.
    EXPECT_EQ(zebra, glyph(QStringLiteral("zulu")));
    EXPECT_NE(zebra, glyph(QStringLiteral("alpha")));
}

}  // namespace
}  // namespace zv
