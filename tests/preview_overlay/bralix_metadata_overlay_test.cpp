/*
 * Checks the drawing of inference results over a picture, from colour and size rules up to the
 * finished overlay widget. The painter tests draw a frame into a transparent image and measure the
 * result by summing alpha: a sum divided by the known opacity of a fill gives its length or area
 * in pixels, fractions included. Most expected sizes are multiples of F, the label font size,
 * which follows from the shorter side of the picture. The overlay tests then check which child
 * layer is shown for a frame, that pointer events pass through, and that the frame id decides
 * about repainting.
 */
#include "features/preview_overlay/presentation/widgets/bralix_metadata_overlay.h"

#include <cmath>
#include <limits>

#include <QApplication>
#include <QFontMetricsF>
#include <QImage>
#include <QPainter>
#include <QPushButton>

#include <gtest/gtest.h>

#include "features/preview_overlay/presentation/widgets/bralix_classification_panel.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_colors.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_painter.h"
#include "support/test_support.h"

namespace zv::test {
namespace {

// These two are colours for the names "red" and "yellow" and also palette entries 2 and 1, so a
// class id can produce them too.
constexpr QRgb kRed = 0xFFFF5252;
constexpr QRgb kYellow = 0xFFFFD54F;

// The label comes first here, while BralixDetection starts with the class id. The default
// confidence of 0.876 is why expected labels end in "88%".
BralixDetection detection(const QString& label, qint64 classId, BralixBoundingBox box,
                          double confidence = 0.876) {
    return {classId, label, confidence, box};
}

// The id matters to the overlay, which does not repaint for a frame whose id it already shows. The
// painter tests can leave it at 1.
BralixInferenceFrame detectionFrame(QList<BralixDetection> detections, qint64 id = 1) {
    BralixInferenceFrame f;
    f.type = "detection";
    f.frameId = id;
    f.detections = std::move(detections);
    return f;
}

QImage paint(const BralixInferenceFrame& frame, int w, int h) {
    QImage image(w, h, QImage::Format_ARGB32_Premultiplied);
    // On a transparent ground all alpha in the image comes from the painter, which the measuring
    // helpers rely on.
    image.fill(Qt::transparent);
    QPainter p(&image);
    BralixMetadataPainter(frame).paint(p, QSizeF(w, h));
    return image;
}

// Sum of the pixels' alpha along a row (from x0 to x1 excluded), in fully opaque pixels.
double alphaAlongRow(const QImage& image, int y, int x0, int x1) {
    // Partly covered edge pixels count by their share, so fractional sizes can be measured. For
    // example, 176 pixels at opacity 0.55 add up to about 96.8, and dividing by 0.55 gives 176
    // again.
    double sum = 0;
    for (int x = x0; x < x1; ++x) sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

double alphaAlongColumn(const QImage& image, int x, int y0, int y1) {
    double sum = 0;
    for (int y = y0; y < y1; ++y) sum += qAlpha(image.pixel(x, y)) / 255.0;
    return sum;
}

// Counts a pixel with the faintest alpha too, so a result of 0 means that nothing at all was
// drawn.
int paintedPixels(const QImage& image) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += qAlpha(image.pixel(x, y)) != 0;
    return n;
}

bool nearColour(QRgb premultiplied, QRgb colour, double alpha, int tolerance = 3) {
    const QColor c = QColor::fromRgba(colour);
    // The images hold premultiplied colours, so the expected colour is scaled by its alpha before
    // comparing. For kRed at 0.92, alpha and red become 235, and green and blue drop from 82 to
    // about 76.
    const QRgb expected = qPremultiply(qRgba(c.red(), c.green(), c.blue(), qRound(alpha * 255)));
    return std::abs(qRed(premultiplied) - qRed(expected)) <= tolerance &&
           std::abs(qGreen(premultiplied) - qGreen(expected)) <= tolerance &&
           std::abs(qBlue(premultiplied) - qBlue(expected)) <= tolerance &&
           std::abs(qAlpha(premultiplied) - qAlpha(expected)) <= tolerance;
}

TEST(BralixMetadataColors, ColourNamesWinOverThePaletteOfTheClassId) {
    struct Case {
        qint64 classId;
        const char* label;
        QRgb colour;
    };
    // A colour name must be the whole label, with case and outer white space ignored: "reddish"
    // falls back to the palette. The palette index is |classId| mod 8, so -3 gives entry 3, 8
    // gives entry 0 and -9 gives entry 1. The smallest qint64 has no positive counterpart in its
    // type, yet must still give entry 0, since 2^63 is a multiple of 8.
    const std::vector<Case> cases{
        {7, " Red ", kRed},
        {0, "YELLOW", kYellow},
        {1, "blue", 0xFF2196F3},
        {1, "Brown", 0xFF8D6E63},
        {1, "green\t", 0xFF00C853},
        {1, "orange", 0xFFFF9800},
        {-3, "person", 0xFF69F0AE},
        {0, "person", 0xFF00E5FF},
        {8, "person", 0xFF00E5FF},
        {-9, "", 0xFFFFD54F},
        {7, "reddish", 0xFFAEEA00},
        {std::numeric_limits<qint64>::min(), "x", 0xFF00E5FF},
        {std::numeric_limits<qint64>::min() + 5, "x", 0xFF69F0AE},  // |...| mod 8 = 3
        {std::numeric_limits<qint64>::max(), "x", 0xFFAEEA00},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(BralixMetadataColors::colorFor(c.classId, c.label).rgba(), c.colour)
            << c.label << " " << c.classId;
    }
}

TEST(BralixMetadataColors, LabelTextIsBlackOnLightColoursAndWhiteOnDarkOnes) {
    struct Case {
        QRgb background;
        Qt::GlobalColor text;
    };
    // The cut lies between the green 0xFF00C853, with a luminance of about 0.42, and the cyan
    // 0xFF00E5FF, with about 0.63.
    for (const Case& c : std::vector<Case>{{kYellow, Qt::black},
                                           {0xFF69F0AE, Qt::black},
                                           {0xFF00E5FF, Qt::black},
                                           {0xFF2196F3, Qt::white},
                                           {kRed, Qt::white},
                                           {0xFF00C853, Qt::white},
                                           {0xFF8D6E63, Qt::white}}) {
        EXPECT_EQ(BralixMetadataColors::textColorOn(QColor::fromRgba(c.background)), QColor(c.text))
            << std::hex << c.background;
    }
    EXPECT_NEAR(BralixMetadataColors::relativeLuminance(Qt::white), 1.0, 1e-9);
    // The channels are made linear before they are weighted: a plain average of this grey would
    // give about 0.502 instead.
    EXPECT_NEAR(BralixMetadataColors::relativeLuminance(QColor::fromRgba(0xFF808080)), 0.2158605, 1e-6);
}

TEST(BralixMetadataSizing, ShorterSideTimesThreeHundredthsWithinElevenToSixteen) {
    struct Case {
        QSizeF area;
        double size;
    };
    // 450 x 0.03 is 13.5 and is used as it is, while 1080 gives 32.4 and is cut to 16, and 240
    // gives 7.2 and is raised to 11. Negative sides count by their absolute value, so -500 x 400
    // has a shorter side of 400 and gives 12.
    for (const Case& c : std::vector<Case>{{{1920, 1080}, 16},
                                           {{320, 240}, 11},
                                           {{600, 450}, 13.5},
                                           {{-500, 400}, 12},
                                           {{400, -1000}, 12},
                                           {{0, 0}, 11}}) {
        EXPECT_DOUBLE_EQ(BralixMetadataSizing::boxLabelFontSize(c.area), c.size)
            << c.area.width() << "x" << c.area.height();
    }
}

TEST(BralixMetadataPainter, PercentTextRoundsAndHoldsWildConfidencesToAPrintableRange) {
    struct Case {
        double confidence;
        const char* text;
    };
    const double inf = std::numeric_limits<double>::infinity();
    // Halves round up: 0.005 is 0.5 percent and shows as 1%, while 0.0049 shows as 0%. NaN shows
    // as 0%, and infinite or huge values stop at a billion percent, with the sign kept.
    for (const Case& c : std::vector<Case>{{0.876, "88%"},
                                           {1, "100%"},
                                           {0, "0%"},
                                           {0.005, "1%"},
                                           {0.0049, "0%"},
                                           {std::nan(""), "0%"},
                                           {inf, "1000000000%"},
                                           {-inf, "-1000000000%"},
                                           {1e300, "1000000000%"}}) {
        EXPECT_EQ(BralixMetadataPainter::percentText(c.confidence), c.text) << c.confidence;
    }
    EXPECT_EQ(BralixMetadataPainter::detectionLabelText(detection("person", 0, {})), "person 88%");
}

// The count panel's height is 2 x 0.65F + n x 1.75F below a margin of 0.5F, whatever the font.
TEST(BralixMetadataPainter, CountPanelMeasuresTheLabelSize) {
    struct Case {
        int w, h;
        double f;
    };
    for (const Case& c : std::vector<Case>{{1920, 1080, 16}, {320, 240, 11}}) {
        SCOPED_TRACE(c.w);
        // Two classes, both boxes far from the panel.
        const QImage image = paint(detectionFrame({detection("person", 0, {0.6, 0.6, 0.2, 0.2}),
                                                   detection("car", 2, {0.6, 0.6, 0.1, 0.1})}),
                                   c.w, c.h);
        // At 0.8F the column lies between the panel's edge at 0.5F and the swatches at 1.15F, so
        // it crosses the panel's background alone. For F = 16 that is column 12, between 8 and
        // 18.4.
        const int column = int(0.5 * c.f + 0.3 * c.f);  // in the panel's left padding
        const double top = 0.5 * c.f;
        const double height = 2 * 0.65 * c.f + 2 * 1.75 * c.f;
        // The boxes start at 0.6 of the height, so the upper half of this column holds only the
        // panel. The expected height is 76.8 for F = 16 and 52.8 for F = 11.
        EXPECT_NEAR(alphaAlongColumn(image, column, 0, c.h / 2) / 0.55, height, 0.3);
        EXPECT_EQ(qAlpha(image.pixel(column, int(top) - 1)), 0);
        EXPECT_EQ(qAlpha(image.pixel(column, int(std::ceil(top + height)) + 1)), 0);
        // The swatch of the first row ("car", palette entry 2): 0.85F square, centred in its row.
        const double swatchX = 0.5 * c.f + 0.65 * c.f + 0.4 * c.f;
        // "car" takes the first row although it was detected second. For F = 16 the middle of that
        // row is at 8 + 10.4 + 14 = 32.4.
        const double rowMiddle = top + 0.65 * c.f + 1.75 * c.f / 2;
        EXPECT_TRUE(nearColour(image.pixel(int(swatchX), int(rowMiddle)), kRed, 1.0, 2));
        double swatch = 0;
        // Only the red swatch passes this test: the one for "person" is palette entry 0,
        // 0xFF00E5FF, which has no red.
        for (int y = 0; y < c.h / 2; ++y) swatch += qRed(image.pixel(int(swatchX), y)) > 200 ? 1 : 0;
        // Whole rows are counted here, so a partly covered row at either end can shift the count
        // by about one.
        EXPECT_NEAR(swatch, 0.85 * c.f, 1.01);
    }
}

TEST(BralixMetadataPainter, BoxStrokeAndLabelPlacement) {
    struct Case {
        int w, h;
        double stroke;
    };
    // The stroke of 3.78 is 0.0035 of 1080. The same share of 240 would be 0.84, so the 2 expected
    // there is a lower limit.
    for (const Case& c : std::vector<Case>{{1920, 1080, 3.78}, {320, 240, 2}}) {
        SCOPED_TRACE(c.w);
        const double f = BralixMetadataSizing::boxLabelFontSize(QSizeF(c.w, c.h));
        // The outer spaces are ignored when the colour is looked up but stay in the drawn text,
        // which is why the width below is measured on " Red  88%". Class id 5 has no say in the
        // colour.
        const QImage image = paint(detectionFrame({detection(" Red ", 5, {0.5, 0.5, 0.25, 0.25})}), c.w, c.h);
        const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
        // Measures the font for an image of the same format as the painted one, so both use the
        // same resolution.
        const QFontMetricsF metrics(BralixMetadataPainter::labelFont(f, &probe), &probe);
        const double left = 0.5 * c.w, top = 0.5 * c.h, bottom = 0.75 * c.h;
        const int midY = int((top + bottom) / 2);

        // The left edge: a stroke of the measured width, in the box colour at its centre.
        EXPECT_NEAR(alphaAlongRow(image, midY, int(left) - 10, int(left) + 10), c.stroke, 0.1);
        // The stroke is centred on the box's edge, so this pixel is fully covered and has the
        // exact colour.
        EXPECT_EQ(image.pixel(int(left), midY), kRed);
        EXPECT_EQ(qAlpha(image.pixel(int(left) + 10, midY)), 0);  // an outline, not a filled box

        // The label box sits on the box, above it: lh = text height + 6, lw = text width + 10.
        const double lh = metrics.height() + 6;
        const double lw = metrics.horizontalAdvance(" Red  88%") + 10;
        const int labelRow = int(top - c.stroke - 2);
        EXPECT_TRUE(nearColour(image.pixel(int(left) + 2, labelRow), kRed, 0.92))
            << std::hex << image.pixel(int(left) + 2, labelRow);
        // Label and stroke overlap near the edge and their alphas would mix, so the column is
        // summed only down to the stroke. The part left out is taken off the expected height: at
        // 1080, 540 - 3.78 rounds down to 536, which leaves out 4 pixels.
        const double aboveStroke = std::floor(top - c.stroke);
        EXPECT_NEAR(alphaAlongColumn(image, int(left) + 2, 0, int(aboveStroke)) / 0.92,
                    lh - (top - aboveStroke), 0.2);
        // Two pixels below the label's top edge the row runs above the glyphs, so only the
        // background counts.
        EXPECT_NEAR(alphaAlongRow(image, int(top - lh + 2), 0, c.w) / 0.92, lw, 1.5);
        // Just under the top stroke the box is empty, so the label does not reach inside.
        EXPECT_EQ(qAlpha(image.pixel(int(left) + 2, int(top + c.stroke + 2))), 0);
    }
}

TEST(BralixMetadataPainter, LabelsStayInsideThePicture) {
    const int w = 320, h = 240;
    // The shorter side of 240 gives the smallest label size, 11.
    const double f = 11;
    const QImage probe(1, 1, QImage::Format_ARGB32_Premultiplied);
    const QFontMetricsF metrics(BralixMetadataPainter::labelFont(f, &probe), &probe);
    const double lh = metrics.height() + 6;

    // At the top edge the label goes inside the box, at its top.
    const QImage atTop = paint(detectionFrame({detection("red", 0, {0.5, 0.0, 0.3, 0.5})}), w, h);
    EXPECT_TRUE(nearColour(atTop.pixel(int(0.5 * w) + 2, int(lh / 2)), kRed, 0.92));
    // From below the top stroke: the label down to lh, then the empty inside of the box.
    EXPECT_NEAR(alphaAlongColumn(atTop, int(0.5 * w) + 2, 3, h / 4) / 0.92, lh - 3, 0.2);

    // At the right edge the label is moved left so that it ends at the edge.
    const QString label = QStringLiteral("a long label for a box at the edge");
    const QImage atRight = paint(detectionFrame({detection(label, 1, {0.95, 0.5, 0.05, 0.2})}), w, h);
    // A label cannot be wider than the picture, so the expected width is capped, whatever font is
    // in use.
    const double lw = std::min(metrics.horizontalAdvance(label + " 88%") + 10, double(w));
    // With one class the count panel ends at about 39, well above this row, so the row crosses
    // nothing but the label.
    const int row = int(0.5 * h - lh + 2);  // above the text
    EXPECT_GT(qAlpha(atRight.pixel(w - 1, row)), 200);
    EXPECT_NEAR(alphaAlongRow(atRight, row, 0, w) / 0.92, lw, 1.5);
    int labelLeft = 0;
    while (labelLeft < w && qAlpha(atRight.pixel(labelLeft, row)) == 0) ++labelLeft;
    EXPECT_NEAR(labelLeft, w - lw, 1.0);
    EXPECT_LT(labelLeft, 0.95 * w);  // moved left of the box

    // A box entirely right of the picture is skipped; only the count panel is drawn.
    const QImage outside = paint(detectionFrame({detection("person", 0, {1.2, 0.5, 0.1, 0.1})}), w, h);
    EXPECT_EQ(paintedPixels(outside.copy(w / 2, 0, w / 2, h)), 0);
    // The skipped box still counts as a detection, so its class has a row in the panel. Integer
    // division gives pixel (16, 16), inside the panel that starts at 5.5.
    EXPECT_GT(qAlpha(outside.pixel(3 * int(f) / 2, 3 * int(f) / 2)), 0);
}

TEST(BralixMetadataPainter, LabelTextIsBlackOnYellowAndWhiteOnBlue) {
    const int w = 1920, h = 1080;
    const QImage image = paint(detectionFrame({detection("yellow", 0, {0.3, 0.5, 0.2, 0.2}),
                                               detection("blue", 0, {0.6, 0.5, 0.2, 0.2})}),
                               w, h);
    // Finds the darkest and brightest sums of red, green and blue, from 0 to 765, in a window
    // inside the label above the box. It ends 5 pixels above the box's top edge to keep clear of
    // the stroke.
    auto extremes = [&](double boxX) {
        int darkest = 255 * 3, brightest = 0;
        for (int y = int(0.5 * h) - 20; y < int(0.5 * h) - 5; ++y) {
            for (int x = int(boxX * w) + 6; x < int(boxX * w) + 60; ++x) {
                const QRgb p = image.pixel(x, y);
                darkest = std::min(darkest, qRed(p) + qGreen(p) + qBlue(p));
                brightest = std::max(brightest, qRed(p) + qGreen(p) + qBlue(p));
            }
        }
        return std::pair(darkest, brightest);
    };
    const auto [yellowDark, yellowBright] = extremes(0.3);
    EXPECT_LT(yellowDark, 120);  // black glyphs
    const auto [blueDark, blueBright] = extremes(0.6);
    EXPECT_GT(blueBright, 700);  // white glyphs
    // The blue background itself adds up to about 392 at opacity 0.92, so a value near 0 could
    // only come from dark glyphs.
    EXPECT_GT(blueDark, 200);    // and no black ones
}

TEST(BralixMetadataPainter, LandmarkRadiusAndOutlineScaleWithTheShorterSide) {
    struct Case {
        int w, h;
        double radius, outline;
    };
    // The radius of 4.32 is 0.004 of 1080. The same share of 240 would be 0.96, so the 2 expected
    // there is a lower limit, and the outline likewise stops at 1.
    for (const Case& c : std::vector<Case>{{1920, 1080, 4.32, 1.728}, {320, 240, 2, 1}}) {
        SCOPED_TRACE(c.w);
        BralixInferenceFrame frame;
        frame.type = "landmarks";
        frame.landmarkSets = {{"red", 1, {{0.5, 0.5, 0}}}};
        const QImage image = paint(frame, c.w, c.h);
        double red = 0, alpha = 0;
        for (int y = c.h / 2 - 20; y < c.h / 2 + 20; ++y) {
            for (int x = c.w / 2 - 20; x < c.w / 2 + 20; ++x) {
                // kRed has full red, so a pixel covered by the fill adds 0.85 here, and the sum
                // divided by 0.85 is the area of the dot.
                red += qRed(image.pixel(x, y)) / 255.0;
                alpha += qAlpha(image.pixel(x, y)) / 255.0;
            }
        }
        // The fill (red at 0.85) is all of the red; the black ring (0.65) adds alpha only.
        const double pi = std::acos(-1.0);
        const double radius = std::sqrt(red / 0.85 / pi);
        const double ring = (alpha - red) / 0.65;  // area of the ring of width O around R + O
        // Solves 2 pi (R + O) O = ring area for O, taking the positive root. With R = 2 and O = 1
        // the area is 6 pi, and the formula gives (-4 pi + 8 pi) / 4 pi = 1.
        const double outline =
            (-2 * pi * radius + std::sqrt(4 * pi * pi * radius * radius + 8 * pi * ring)) / (4 * pi);
        EXPECT_NEAR(radius, c.radius, 0.1 * c.radius);
        EXPECT_NEAR(outline, c.outline, 0.15 * c.outline);
        // Points outside the picture are held to its edge.
        frame.landmarkSets = {{"red", 1, {{-1, 2, 0}}}};
        const QImage edge = paint(frame, c.w, c.h);
        EXPECT_GT(qRed(edge.pixel(0, c.h - 1)), 100);
    }
}

TEST(BralixMetadataPainter, CountRowsThatDoNotFitAreDropped) {
    const int w = 320, h = 120;  // F = 11: room for five rows of 19.25
    QList<BralixDetection> detections;
    for (int i = 0; i < 10; ++i)
        detections << detection(QStringLiteral("class %1").arg(i), i, {0.9, 0.9, 0.01, 0.01});
    const QImage image = paint(detectionFrame(detections), w, h);
    const double f = 11, g = 0.5 * f, m = 0.65 * f;
    // Column 17 runs through the swatches, while the boxes are kept in the bottom right corner.
    // All ten rows would need 192.5 pixels, more than the whole picture has.
    const int swatchX = int(g + m + 0.4 * f);
    int rows = 0;
    bool inSwatch = false;
    for (int y = 0; y < h; ++y) {
        const QRgb p = image.pixel(swatchX, y);
        // A swatch is told from the dark panel by its brightness; kRed, for instance, adds up to
        // 419. A row is counted on each change from dark to coloured.
        const bool coloured = qRed(p) + qGreen(p) + qBlue(p) > 300;
        if (coloured && !inSwatch) ++rows;
        inSwatch = coloured;
    }
    EXPECT_EQ(rows, 5);
    // The panel ends at the area's bottom minus its margin.
    const int panelColumn = int(g + m / 2);
    // The margins of 5.5 at top and bottom leave a panel 109 pixels high.
    EXPECT_NEAR(alphaAlongColumn(image, panelColumn, 0, h) / 0.55, h - 2 * g, 0.5);
    EXPECT_EQ(qAlpha(image.pixel(panelColumn, int(h - g) + 1)), 0);
}

// Paint events a widget receives.
class PaintCounter : public QObject {
public:
    int paints = 0;
    bool eventFilter(QObject*, QEvent* e) override {
        if (e->type() == QEvent::Paint) ++paints;
        // Returning false passes the event on, so the widget still paints while it is being
        // counted.
        return false;
    }
};

QImage render(QWidget& widget) {
    QImage image(widget.size(), QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    // Without the window background flag the overlay's own background stays out of the image, so
    // alpha comes from what the layers draw.
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

TEST(BralixMetadataOverlay, BuildsOnlyTheLayersItsFrameNeeds) {
    BralixMetadataOverlay overlay;
    overlay.resize(320, 240);
    overlay.show();
    // Both layers exist from the start and are found by object name. A change of frame only shows
    // or hides them.
    auto* layer = overlay.findChild<QWidget*>("bralixMetadataLayer");
    auto* panel = overlay.findChild<QWidget*>("bralixClassificationPanel");
    ASSERT_TRUE(layer && panel);
    EXPECT_EQ(layer->geometry(), overlay.rect());
    EXPECT_EQ(panel->geometry(), overlay.rect());

    BralixInferenceFrame classified;
    classified.type = "classification";
    classified.classifications = {{281, "tabby cat", 0.71}, {285, "Egyptian cat", 0.12}};
    overlay.setFrame(classified);
    EXPECT_TRUE(layer->isHidden());
    EXPECT_FALSE(panel->isHidden());
    const QImage image = render(overlay);
    // The panel: 0.55 W wide (176), inset 0.5F (5.5) from the top-left corner; nothing else.
    const int row = int(5.5 + 2);
    EXPECT_NEAR(alphaAlongRow(image, row, 0, 320) / 0.55, 176, 0.5);
    // The panel ends at 5.5 + 176 = 181.5, so this point lies to the right of it, and the next one
    // lies below its two rows.
    EXPECT_EQ(qAlpha(image.pixel(250, 120)), 0);
    EXPECT_EQ(qAlpha(image.pixel(100, 200)), 0);

    overlay.setFrame(detectionFrame({detection("car", 2, {0.5, 0.5, 0.2, 0.2})}));
    EXPECT_FALSE(layer->isHidden());
    EXPECT_TRUE(panel->isHidden());
    const QImage boxes = render(overlay);
    EXPECT_GT(qAlpha(boxes.pixel(160, 130)), 200);  // the box's left edge
    EXPECT_GT(qAlpha(boxes.pixel(8, 8)), 0);        // the count panel

    // Having no frame and having a default-constructed one must both clear what the previous frame
    // showed.
    for (const std::optional<BralixInferenceFrame>& nothing :
         {std::optional<BralixInferenceFrame>(),
          std::optional<BralixInferenceFrame>(BralixInferenceFrame{})}) {
        overlay.setFrame(nothing);
        EXPECT_TRUE(layer->isHidden());
        EXPECT_TRUE(panel->isHidden());
        EXPECT_EQ(paintedPixels(render(overlay)), 0);
    }
}

TEST(BralixMetadataOverlay, PointerEventsPassThroughToWhatLiesBelow) {
    QWidget parent;
    parent.resize(320, 240);
    auto* button = new QPushButton("below", &parent);
    button->setGeometry(10, 10, 100, 30);
    auto* overlay = new BralixMetadataOverlay(&parent);
    overlay->setGeometry(parent.rect());
    overlay->setFrame(detectionFrame({detection("car", 2, {0.0, 0.0, 0.5, 0.5})}));
    // Puts the overlay on top of the button, so that finding the button shows that the overlay is
    // passed over.
    overlay->raise();
    parent.show();
    EXPECT_EQ(parent.childAt(20, 20), button);
    // Only the overlay covers this point, and it is not reported as a child either.
    EXPECT_EQ(parent.childAt(200, 200), nullptr);
}

TEST(BralixMetadataOverlay, AFrameWithTheSameIdIsNotRepainted) {
    BralixMetadataOverlay overlay;
    overlay.resize(320, 240);
    overlay.setFrame(detectionFrame({detection("car", 2, {0.1, 0.1, 0.2, 0.2})}, 7));
    overlay.show();
    auto* layer = overlay.findChild<QWidget*>("bralixMetadataLayer");
    PaintCounter counter;
    layer->installEventFilter(&counter);
    ASSERT_TRUE(waitUntil([&] { return overlay.isVisible(); }));
    // Lets the first paints finish, so that the count taken next already includes them.
    settle();
    const int before = counter.paints;

    // The content differs but the id is still 7. The id alone decides, so a source has to give
    // changed content a new id.
    overlay.setFrame(detectionFrame({detection("person", 0, {0.5, 0.5, 0.2, 0.2})}, 7));
    settle();
    EXPECT_EQ(counter.paints, before);

    overlay.setFrame(detectionFrame({detection("person", 0, {0.5, 0.5, 0.2, 0.2})}, 8));
    EXPECT_TRUE(waitUntil([&] { return counter.paints > before; }));
}

}  // namespace
}  // namespace zv::test
