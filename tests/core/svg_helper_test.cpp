/*
 * Exercises SvgHelper from asset name to drawn pixels, then its error box. The fixture writes a 10
 * x 10 black square where assetPath looks, and the tests load it by name at several sizes, with
 * and without a tint. Sharing is judged by comparing renderer addresses, drawing by reading single
 * pixels of the rendered image. The tests without the fixture cover a name that has no file and
 * the placeholder that carries a message.
 */
#include "core/utils/svg_helper.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSvgRenderer>

#include <gtest/gtest.h>

using namespace zv;

namespace {

// A square filled black, written into the bundle's icon folder of the test program. Each test has
// its own file: tests run as parallel processes sharing that folder.
class BundledIcon : public ::testing::Test {
protected:
    QString asset;
    QString path;
    void SetUp() override {
        const QString dir = QCoreApplication::applicationDirPath() + "/data/app_assets/assets/svg";
        QDir().mkpath(dir);
        asset = QStringLiteral("zz_core_test_square_") +
                QString::fromUtf8(::testing::UnitTest::GetInstance()->current_test_info()->name());
        path = dir + "/" + asset + ".svg";
        QFile f(path);
        // A fatal failure here skips the test body, so no test runs against a missing icon;
        // TearDown still runs.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(R"(<svg xmlns="http://www.w3.org/2000/svg" width="10" height="10" viewBox="0 0 10 10">)"
                R"(<rect width="10" height="10" fill="#000000"/></svg>)");
    }
    void TearDown() override { QFile::remove(path); }
};

}  // namespace

TEST_F(BundledIcon, UncolouredPicturesAreSharedPerAssetAndSize) {
    EXPECT_EQ(SvgHelper::assetPath(asset), path);
    EXPECT_EQ(SvgHelper::cacheKey(path, 16, std::nullopt), path + "_16_null_contain");

    std::unique_ptr<SvgIconView> a(SvgHelper::loadSvg(asset, std::nullopt, 16, 16));
    std::unique_ptr<SvgIconView> b(SvgHelper::loadSvg(asset, std::nullopt, 16, 16));
    // Only the width differs from the first two, which is enough to need another renderer. All
    // views stay alive during the comparisons, so a freed address cannot come back and pass for a
    // shared one.
    std::unique_ptr<SvgIconView> other(SvgHelper::loadSvg(asset, std::nullopt, 32, 16));
    EXPECT_FALSE(a->isBroken());
    EXPECT_EQ(a->renderer(), b->renderer());
    EXPECT_NE(a->renderer(), other->renderer());
    EXPECT_EQ(a->size(), QSize(16, 16));

    // Same asset, colour and size, yet each tinted view has a renderer of its own.
    std::unique_ptr<SvgIconView> tinted1(SvgHelper::loadSvg(asset, QColor(Qt::red), 16, 16));
    std::unique_ptr<SvgIconView> tinted2(SvgHelper::loadSvg(asset, QColor(Qt::red), 16, 16));
    EXPECT_NE(tinted1->renderer(), tinted2->renderer());
    EXPECT_NE(tinted1->renderer(), a->renderer());
}

TEST_F(BundledIcon, TintPaintsOnlyPaintedPixelsAndFitIsContainCentred) {
    // A wide box: the square sits in the middle, the sides stay transparent.
    std::unique_ptr<SvgIconView> view(SvgHelper::loadSvg(asset, QColor(0, 128, 255), 40, 20));
    // The 10 x 10 picture grows by min(40/10, 20/10) = 2 to 20 x 20 and covers x from 10 to 29. So
    // x = 20 is painted, while 2 and 37 lie in the empty sides.
    const QImage img = view->render(QSize(40, 20));
    EXPECT_EQ(img.pixelColor(20, 10), QColor(0, 128, 255));
    EXPECT_EQ(img.pixelColor(2, 10).alpha(), 0);
    EXPECT_EQ(img.pixelColor(37, 10).alpha(), 0);

    std::unique_ptr<SvgIconView> plain(SvgHelper::loadSvg(asset, std::nullopt, 40, 20));
    EXPECT_EQ(plain->render(QSize(40, 20)).pixelColor(20, 10), QColor(Qt::black));
}

TEST(SvgHelper, MissingAssetShowsABrokenImageInTheRequestedBox) {
    std::unique_ptr<SvgIconView> view(SvgHelper::loadSvg("no_such_icon_anywhere", QColor(Qt::green), 50, 30));
    EXPECT_TRUE(view->isBroken());
    EXPECT_EQ(view->size(), QSize(50, 30));
    const QImage img = view->render(QSize(50, 30));
    // Drawn in the tint, inside 0.6 x 30 = 18 pixels around the centre.
    bool tinted = false;
    bool outside = false;
    for (int y = 0; y < 30; ++y) {
        for (int x = 0; x < 50; ++x) {
            const QColor c = img.pixelColor(x, y);
            if (c.alpha() == 0) continue;
            if (c.green() > 100 && c.red() < 50) tinted = true;
            // Half of 18 is 9; the limit of 11 leaves two pixels for soft edges and rounding.
            if (std::abs(x - 25) > 11 || std::abs(y - 15) > 11) outside = true;
        }
    }
    EXPECT_TRUE(tinted);
    EXPECT_FALSE(outside);
}

TEST(SvgHelper, ErrorPlaceholderBox) {
    std::unique_ptr<QWidget> box(SvgHelper::createSvgErrorPlaceholder("Cannot show logo.svg"));
    EXPECT_EQ(box->size(), QSize(260, 60));
    const QColor bg = box->property("backgroundColor").value<QColor>();
    EXPECT_EQ(bg.red(), 255);
    // The colour keeps its alpha as an integer, so 0.3 does not come back exactly.
    EXPECT_NEAR(bg.alphaF(), 0.3, 0.01);
    auto* label = box->findChild<QWidget*>("svgErrorMessage");
    ASSERT_NE(label, nullptr);
    EXPECT_EQ(label->font().pointSize(), 12);
    EXPECT_EQ(label->accessibleName(), "Cannot show logo.svg");

    // Painted even under a style sheet that sets another background.
    QWidget screen;
    screen.setStyleSheet("background: #222222;");
    auto* blue = SvgHelper::createSvgErrorPlaceholder("x", QColor(Qt::blue), &screen);
    screen.resize(300, 80);
    const QImage shot = blue->grab().toImage();
    // One pixel near the corner and one within the message area, so a label painting its own
    // background would show.
    EXPECT_EQ(shot.pixelColor(2, 2), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(12, 30), QColor(Qt::blue)) << "the message area shows the box colour";
}
