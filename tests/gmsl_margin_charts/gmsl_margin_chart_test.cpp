/*
 * Follows a link-margin result from data to pixels. Camera rows become result pages, each
 * forward/reverse pair becomes a SER and a DES card, and a card's value, maximum and minimum
 * become the geometry of its scale; the later tests show the widgets and compare layout, texts and
 * grabbed colours. Widget tests show, settle and only then measure, because layout and painting
 * need the event loop. The dialog tests share a fixture that supplies a window with a navigator.
 * Setting ZV_GMSL_CHART_SHOTS to a folder also saves some of the drawn widgets as images, without
 * changing what is checked.
 */
#include <QImage>
#include <QPainter>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>

#include "core/di/provider_container.h"
#include "features/gmsl_link_margin/presentation/state/gmsl_margin_batch_state.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_metric_card_view_model.h"
#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_result_page_view_model.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_chart_colors.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_metric_card.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_result_chart.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_results_dialog.h"
#include "features/gmsl_link_margin/presentation/widgets/gmsl_margin_scale.h"
#include "presentation/navigation/root_navigator.h"
#include "support/test_support.h"

namespace zv {
namespace {

namespace colors = gmsl_margin_chart_colors;

// Passing std::nullopt as the result makes a row without a measurement, which the page tests
// expect to be left out.
GmslMarginCameraRow resultRow(const QString& name, const QString& path, int index,
                              std::optional<GmslMarginResult> result, bool simulated = false) {
    GmslMarginCameraRow row;
    row.deviceName = name;
    row.devicePath = path;
    row.index = index;
    row.result = result;
    row.isSimulatedResult = simulated;
    return row;
}

// Argument order matters: forward ends up on the DES card and reverse on the SER card, so
// page(label, 350, 80) shows 80 first and 350 second.
GmslMarginResultPageViewModel page(const QString& label, int forward, int reverse, bool simulated = false) {
    return {QStringLiteral("/dev/") + label, label, GmslMarginResult{forward, reverse}, simulated};
}

// QColor::rgb() gives an opaque value, so comparisons through this helper look at the colour and
// ignore alpha.
QRgb pixelAt(const QImage& image, QPoint p) { return image.pixelColor(p).rgb(); }

// --- pages ---------------------------------------------------------------------------------------

TEST(GmslMarginChartPages, LabelsComeFromTheTrimmedNameOrThePosition) {
    struct Case {
        QString name;
        int index;
        bool simulated;
        QString label;
        QString tab;
    };
    // The index counts from zero and the fallback label from one: a blank name at index 2 gives
    // "Camera 3". The simulated suffix belongs to the tab text only; the label stays bare.
    const Case cases[] = {
        {QStringLiteral("  GM2-A  "), 0, false, QStringLiteral("GM2-A"), QStringLiteral("GM2-A")},
        {QStringLiteral("   "), 2, false, QStringLiteral("Camera 3"), QStringLiteral("Camera 3")},
        {QString(), 0, true, QStringLiteral("Camera 1"), QStringLiteral("Camera 1 (simulated)")},
        {QStringLiteral("GM2-B"), 1, true, QStringLiteral("GM2-B"), QStringLiteral("GM2-B (simulated)")},
    };
    for (const auto& c : cases) {
        const auto p = GmslMarginResultPageViewModel::fromRow(resultRow(
            c.name, QStringLiteral("/dev/video9"), c.index, GmslMarginResult{200, 100}, c.simulated));
        EXPECT_EQ(p.label, c.label) << c.name.toStdString();
        EXPECT_EQ(p.tabLabel(), c.tab) << c.name.toStdString();
        EXPECT_EQ(p.devicePath, QStringLiteral("/dev/video9"));
        EXPECT_EQ(p.result, (GmslMarginResult{200, 100}));
    }
}

TEST(GmslMarginChartPages, RowsWithAResultInOrderOpeningOnTheActiveOneOrTheFirst) {
    GmslMarginBatchState state;
    // B has no result and gets no page, while D's 0/0 is a result like the others and keeps its
    // page. The pages are therefore A, C and D.
    state.rows = {resultRow(QStringLiteral("A"), QStringLiteral("/a"), 0, GmslMarginResult{300, 100}),
                  resultRow(QStringLiteral("B"), QStringLiteral("/b"), 1, std::nullopt),
                  resultRow(QStringLiteral("C"), QStringLiteral("/c"), 2, GmslMarginResult{100, 50}),
                  resultRow(QStringLiteral("D"), QStringLiteral("/d"), 3, GmslMarginResult{0, 0})};
    struct Case {
        std::optional<QString> active;
        int initial;
    };
    // The expected index counts pages, not rows: /c is row 2 but page 1, because B before it was
    // dropped, and /d is row 3 but page 2.
    const Case cases[] = {{QStringLiteral("/c"), 1},
                          {QStringLiteral("/d"), 2},
                          {std::nullopt, 0},
                          // The camera of the active result has no page: the first page.
                          {QStringLiteral("/b"), 0},
                          {QStringLiteral("/gone"), 0}};
    for (const auto& c : cases) {
        state.activeResultDevicePath = c.active;
        const auto pages = gmslMarginResultPagesFromState(state);
        ASSERT_EQ(pages.pages.size(), 3u);
        EXPECT_EQ(pages.pages[0].devicePath, QStringLiteral("/a"));
        EXPECT_EQ(pages.pages[1].devicePath, QStringLiteral("/c"));
        EXPECT_EQ(pages.pages[2].devicePath, QStringLiteral("/d"));
        EXPECT_EQ(pages.initialIndex, c.initial) << c.active.value_or(QStringLiteral("none")).toStdString();
    }
    // With no page at all the initial index is still 0, so a caller has to look at the page list
    // before using the index.
    state.rows = {resultRow(QStringLiteral("B"), QStringLiteral("/b"), 1, std::nullopt)};
    state.activeResultDevicePath = QStringLiteral("/b");
    const auto none = gmslMarginResultPagesFromState(state);
    EXPECT_TRUE(none.pages.empty());
    EXPECT_EQ(none.initialIndex, 0);
}

// --- card values ---------------------------------------------------------------------------------

TEST(GmslMarginChartCards, SerAboveDesClampedAndJudgedAtTheMinimum) {
    struct Case {
        int forward;
        int reverse;
        int serValue;
        bool serPasses;
        int desValue;
        bool desPasses;
    };
    // SER takes the reverse value, held to 0..250 with a minimum of 90; DES takes the forward
    // value, held to 0..410 with a minimum of 150. The minimum itself passes: 150/90 gives two
    // passes, 149/89 two fails. 500/300 is cut to 410 and 250, and -20 is raised to 0.
    const Case cases[] = {
        {350, 80, 80, false, 350, true},  {150, 90, 90, true, 150, true}, {149, 89, 89, false, 149, false},
        {500, 300, 250, true, 410, true}, {-20, 0, 0, false, 0, false},
    };
    for (const auto& c : cases) {
        const auto cards = GmslMarginMetricCardViewModel::cardsOf(GmslMarginResult{c.forward, c.reverse});
        // Whole view models are compared, so the title, the maximum and the minimum are checked
        // together with the value and the verdict.
        const GmslMarginMetricCardViewModel ser{QStringLiteral("Communication Quality (SER)"), c.serValue,
                                                250, 90, c.serPasses};
        const GmslMarginMetricCardViewModel des{QStringLiteral("Streaming Quality (DES)"), c.desValue, 410,
                                                150, c.desPasses};
        EXPECT_EQ(cards[0], ser) << c.forward << "/" << c.reverse;
        EXPECT_EQ(cards[1], des) << c.forward << "/" << c.reverse;
    }
}

// --- scale geometry ------------------------------------------------------------------------------

TEST(GmslMarginChartScale, GeometryKeepsTheLabelInsideAndTheFillInRange) {
    struct Case {
        const char* what;
        int value, max, threshold;
        double width;
        bool compact;
        double fill, marker, labelWidth, labelLeft;
        int barTop, axisTop, height;
    };
    // Fill and marker are shares of the width: value 100 of 250 over 500 fills 200, and a
    // threshold of 240 puts the marker at 480. The label is 180 wide and centred on the marker,
    // then pushed inside: 480 - 90 = 390 would run past the end, so it starts at 500 - 180 = 320.
    // On a width of 150 the label shrinks to 150 and starts at 0. A maximum of 0 gives no fill and
    // a marker at 0, with no division by it showing up in the result.
    const Case cases[] = {
        {"middle", 350, 410, 150, 410, false, 350, 150, 180, 60, 50, 90, 112},
        {"marker at the left end", 100, 250, 0, 500, false, 200, 0, 180, 0, 50, 90, 112},
        {"marker at the right end", 100, 250, 250, 500, false, 200, 500, 180, 320, 50, 90, 112},
        {"marker near the right end", 100, 250, 240, 500, false, 200, 480, 180, 320, 50, 90, 112},
        {"narrower than the label", 80, 250, 90, 150, true, 48, 54, 150, 0, 42, 78, 96},
        {"above the scale is full", 500, 410, 150, 410, false, 410, 150, 180, 60, 50, 90, 112},
        {"zero", 0, 250, 90, 250, false, 0, 90, 180, 0, 50, 90, 112},
        {"negative", -40, 250, 90, 250, false, 0, 90, 180, 0, 50, 90, 112},
        {"no scale", 50, 0, 90, 300, false, 0, 0, 180, 0, 50, 90, 112},
    };
    for (const auto& c : cases) {
        const auto g = GmslMarginScaleGeometry::compute(c.value, c.max, c.threshold, c.width, c.compact);
        SCOPED_TRACE(c.what);
        EXPECT_DOUBLE_EQ(g.fillWidth, c.fill);
        // Fill and right inset have to add up to the whole width.
        EXPECT_DOUBLE_EQ(g.rightInset, c.width - c.fill);
        EXPECT_DOUBLE_EQ(g.markerX, c.marker);
        EXPECT_DOUBLE_EQ(g.labelWidth, c.labelWidth);
        EXPECT_DOUBLE_EQ(g.labelLeft, c.labelLeft);
        EXPECT_EQ(g.barTop, c.barTop);
        EXPECT_EQ(g.axisTop, c.axisTop);
        EXPECT_EQ(g.height, c.height);
        // A bar without fill carries no value label, and it doesn't count as full either; only the
        // case of 500 on a scale of 410 is full here.
        EXPECT_EQ(g.showsBarLabel(), c.fill > 0);
        EXPECT_EQ(g.isFull(), c.fill > 0 && c.fill == c.width);
    }
}

TEST(GmslMarginChartScale, PartsArePlacedByTheGeometry) {
    GmslMarginScale scale(100, 250, 240, false, false);
    // Only the width is imposed. The height is the one the scale has set for itself, and the next
    // check pins it to 112.
    scale.resize(500, scale.height());
    scale.show();
    EXPECT_EQ(scale.height(), 112);
    EXPECT_EQ(scale.thresholdLabel()->geometry(), QRect(320, 0, 180, 40));
    EXPECT_EQ(scale.thresholdLabel()->text(), QStringLiteral("Recommended Min.\n240 mV"));
    // The bar is 34 high from 50, so it ends at 84 and leaves 6 before the axis labels at 90.
    EXPECT_EQ(scale.trackBar()->geometry(), QRect(0, 50, 500, 34));
    // A 2-wide marker centred on the threshold, standing 12 above the bar down to its bottom.
    EXPECT_EQ(scale.marker()->geometry(), QRect(479, 38, 2, 46));
    EXPECT_EQ(scale.axisLabels()->geometry().top(), 90);
    EXPECT_EQ(scale.axisLabels()->leftText(), QStringLiteral("0 mV"));
    EXPECT_EQ(scale.axisLabels()->rightText(), QStringLiteral("250 mV"));
    EXPECT_EQ(scale.trackBar()->barLabelText(), QStringLiteral("100 mV"));

    // Switching on a scale already shown has to move the parts without a resize from outside. The
    // marker keeps standing 12 above the bar: 42 - 12 = 30.
    scale.setCompact(true);
    EXPECT_EQ(scale.height(), 96);
    EXPECT_EQ(scale.trackBar()->geometry().top(), 42);
    EXPECT_EQ(scale.marker()->geometry().top(), 30);
    EXPECT_EQ(scale.axisLabels()->geometry().top(), 78);

    // A negative value counts as 0, so there is no fill and no text on the bar.
    GmslMarginScale empty(-5, 250, 90, false, false);
    empty.resize(500, empty.height());
    empty.show();
    EXPECT_TRUE(empty.trackBar()->barLabelText().isEmpty());
}

TEST(GmslMarginChartScale, MarkerPainterDrawsDashesOfFiveWithGapsOfThree) {
    // The image is wider than the marker: shifted by one, the 2-wide marker covers columns 1 and
    // 2, and column 1 is the one read back.
    QImage image(4, 20, QImage::Format_ARGB32);
    image.fill(Qt::transparent);
    {
        // The inner scope ends the painter before the pixels are read.
        QPainter p(&image);
        p.translate(1, 0);
        GmslMarginMinimumRequiredMarginPainter::paint(p, QSizeF(2, 20));
    }
    // Dashes at 0-5, 8-13 and 16-20 (the last one cut at the bottom).
    const QString expected = QStringLiteral("ooooo...ooooo...oooo");
    QString drawn;
    for (int y = 0; y < 20; ++y) {
        const QColor c = image.pixelColor(1, y);
        // One character per row: a dot for untouched, o for exactly the marker's colour, and ? for
        // anything else, such as a blended edge, which then fails the comparison.
        drawn += c.alpha() == 0
                     ? QLatin1Char('.')
                     : (c.rgb() == colors::kMinimumMarker.rgb() ? QLatin1Char('o') : QLatin1Char('?'));
    }
    EXPECT_EQ(drawn, expected);

    // A size that is zero or negative in either direction must leave the image untouched.
    for (const QSizeF size : {QSizeF(0, 20), QSizeF(2, 0), QSizeF(-1, 5)}) {
        QImage blank(4, 20, QImage::Format_ARGB32);
        blank.fill(Qt::transparent);
        QPainter p(&blank);
        p.translate(1, 0);
        GmslMarginMinimumRequiredMarginPainter::paint(p, size);
        // Ended by hand, because this painter lives on until the end of the loop body while the
        // image is read below.
        p.end();
        bool untouched = true;
        for (int y = 0; y < 20; ++y) untouched = untouched && blank.pixelColor(1, y).alpha() == 0;
        EXPECT_TRUE(untouched) << size.width() << "x" << size.height();
    }
}

// --- cards ---------------------------------------------------------------------------------------

TEST(GmslMarginChartCard, CompactBelow240AndDetailsBesideTheScaleFrom560) {
    const GmslMarginMetricCardViewModel values{QStringLiteral("Streaming Quality (DES)"), 350, 410, 150,
                                               true};
    struct Case {
        int width;
        bool compact;
        bool beside;
    };
    // 560 of content width is the card's width less a margin of 12 on each side.
    const Case cases[] = {{200, true, false},  {239, true, false}, {240, false, false},
                          {583, false, false}, {584, false, true}, {800, false, true}};
    // Each width gets a host and card of its own, so no layout is carried over from the width
    // before.
    for (const auto& c : cases) {
        QWidget host;
        host.resize(1000, 600);
        auto* card = new GmslMarginMetricCard(values, false, &host);
        host.show();
        // The height of 400 is provisional: the card first has to settle at its width before its
        // size hint tells the height it wants there.
        card->setGeometry(0, 0, c.width, 400);
        test::settle();
        // As tall as it asks to be at that width, as a layout would make it.
        card->resize(c.width, card->sizeHint().height());
        test::settle();
        SCOPED_TRACE(c.width);
        ASSERT_EQ(card->width(), c.width);
        EXPECT_EQ(card->isCompact(), c.compact);
        EXPECT_EQ(card->detailsBesideScale(), c.beside);
        EXPECT_EQ(card->titleLabel()->font().pixelSize(), c.compact ? 18 : 22);
        EXPECT_EQ(card->scale()->height(), c.compact ? 96 : 112);
        const QRect details = card->details()->geometry();
        const QRect scale = card->scale()->geometry();
        EXPECT_EQ(details.left(), c.compact ? 8 : 12);
        // Beside the scale, the details take a fixed 220 after the margin of 12, and the scale
        // gets the rest. QRect::right() is the last column inside, hence the + 1 and - 1: in a
        // card 584 wide the scale runs from 232 to 571, which is 340 columns.
        if (c.beside) {
            EXPECT_EQ(details.width(), 220);
            EXPECT_EQ(scale.left(), details.right() + 1);
            EXPECT_EQ(scale.right(), c.width - 12 - 1);
        } else {
            // Stacked, the scale has the width of the details and starts below them after a gap of
            // 8 or 16. QRect::bottom() is the last row inside, so the + 1 steps to the first free
            // one.
            EXPECT_EQ(scale.top(), details.bottom() + 1 + (c.compact ? 8 : 16));
            EXPECT_EQ(scale.width(), details.width());
        }
        // The badge must not run into the right margin, even in the narrowest card.
        EXPECT_LE(card->badge()->geometry().right(), c.width - (c.compact ? 8 : 12));
        if (const QByteArray folder = qgetenv("ZV_GMSL_CHART_SHOTS"); !folder.isEmpty()) {
            card->grab().save(QString::fromUtf8(folder) + QStringLiteral("/card-%1.png").arg(c.width));
        }
    }
}

// The 350/80 result drawn: red SER bar over 80/250 of its track, green DES bar over 350/410.
TEST(GmslMarginChartCard, RendersTheFillsInTheVerdictColoursOverTheirShareOfTheTrack) {
    GmslMarginSingleResultChart chart(page(QStringLiteral("GM2-A"), 350, 80));
    // Sized twice, as the height hint can change once the cards have been laid out at the width of
    // 700. The grab comes after the second pass.
    chart.resize(700, chart.sizeHint().height());
    chart.show();
    test::settle();
    chart.resize(700, chart.sizeHint().height());
    test::settle();
    const QImage image = chart.grab().toImage();
    ASSERT_EQ(chart.cards().size(), 2);

    struct Expect {
        QString title;
        QString badge;
        QString margin;
        QString barLabel;
        QColor fill;
        double share;
        double markerShare;
    };
    // For SER the fill ends at 80/250 = 0.32 of the track, short of the marker at 90/250 = 0.36;
    // for DES it ends at 350/410, about 0.85, well past the marker at about 0.37.
    const Expect expects[] = {
        {QStringLiteral("Communication Quality (SER)"), QStringLiteral("FAIL"),
         QStringLiteral("Margin: 80 mV"), QStringLiteral("80 mV"), colors::kFail, 80.0 / 250, 90.0 / 250},
        {QStringLiteral("Streaming Quality (DES)"), QStringLiteral("PASS"), QStringLiteral("Margin: 350 mV"),
         QStringLiteral("350 mV"), colors::kPass, 350.0 / 410, 150.0 / 410},
    };
    for (int i = 0; i < 2; ++i) {
        const auto& e = expects[i];
        const GmslMarginMetricCard* card = chart.cards()[i];
        SCOPED_TRACE(e.title.toStdString());
        EXPECT_EQ(card->titleLabel()->text(), e.title);
        EXPECT_EQ(card->badge()->text(), e.badge);
        EXPECT_EQ(card->badge()->color(), e.fill);
        EXPECT_EQ(card->details()->marginRow()->label()->text(), e.margin);
        EXPECT_EQ(card->details()->marginRow()->mark()->color(), e.fill);
        EXPECT_EQ(card->simulatedMark(), nullptr);
        const GmslMarginTrackBar* track = card->scale()->trackBar();
        EXPECT_EQ(track->barLabelText(), e.barLabel);

        // The image was grabbed from the chart, so the track's position has to be expressed in the
        // chart's coordinates before pixels are looked up.
        const QPoint origin = track->mapTo(&chart, QPoint(0, 0));
        const int w = track->width();
        const int fillEnd = origin.x() + qRound(w * e.share);
        // Below the bar's middle, clear of the value label drawn on it.
        const int y = origin.y() + track->height() - 6;
        // The samples stay 6 in from the track's ends, clear of the rounding there, and 4 to
        // either side of the fill's end, so that rounding the share to a whole pixel can't tip
        // them over.
        EXPECT_EQ(pixelAt(image, {origin.x() + 6, y}), e.fill.rgb());
        EXPECT_EQ(pixelAt(image, {fillEnd - 4, y}), e.fill.rgb());
        EXPECT_EQ(pixelAt(image, {fillEnd + 4, y}), colors::kEmptyTrack.rgb());
        EXPECT_EQ(pixelAt(image, {origin.x() + w - 6, y}), colors::kEmptyTrack.rgb());
        // The dashed marker's first dash, above the bar at the minimum's share of the width.
        const int markerX = origin.x() + qRound(w * e.markerShare);
        EXPECT_EQ(pixelAt(image, {markerX, origin.y() - 10}), colors::kMinimumMarker.rgb());
        // White value text somewhere on the fill.
        bool white = false;
        // One pure white pixel is enough: glyph edges are blended with the fill, and the exact
        // shapes depend on the font. The search keeps off the bar's edges and stops at the first
        // hit.
        for (int x = origin.x() + 12; x < fillEnd - 12 && !white; ++x) {
            for (int yy = origin.y() + 4; yy < origin.y() + track->height() - 4 && !white; ++yy) {
                white = pixelAt(image, {x, yy}) == qRgb(255, 255, 255);
            }
        }
        EXPECT_TRUE(white);
    }
}

TEST(GmslMarginChartCard, FullAndEmptyBars) {
    // Both ends of the range at once: forward 500 is cut to the DES maximum of 410, a full bar,
    // and reverse -3 is raised to 0, an empty SER bar.
    GmslMarginSingleResultChart chart(page(QStringLiteral("GM2-A"), 500, -3));
    chart.resize(700, 600);
    chart.show();
    test::settle();
    const QImage image = chart.grab().toImage();

    const GmslMarginMetricCard* ser = chart.cards()[0];
    EXPECT_EQ(ser->badge()->text(), QStringLiteral("FAIL"));
    EXPECT_EQ(ser->details()->marginRow()->label()->text(), QStringLiteral("Margin: 0 mV"));
    EXPECT_TRUE(ser->scale()->trackBar()->barLabelText().isEmpty());
    const GmslMarginTrackBar* empty = ser->scale()->trackBar();
    const QPoint e = empty->mapTo(&chart, QPoint(0, 0));
    // Row 17 is the middle of a bar 34 high. Close to the left end, even a thin remnant of fill
    // would show.
    EXPECT_EQ(pixelAt(image, {e.x() + 3, e.y() + 17}), colors::kEmptyTrack.rgb());

    const GmslMarginMetricCard* des = chart.cards()[1];
    EXPECT_EQ(des->badge()->text(), QStringLiteral("PASS"));
    EXPECT_EQ(des->details()->marginRow()->label()->text(), QStringLiteral("Margin: 410 mV"));
    EXPECT_EQ(des->scale()->trackBar()->barLabelText(), QStringLiteral("410 mV"));
    const GmslMarginTrackBar* full = des->scale()->trackBar();
    const QPoint f = full->mapTo(&chart, QPoint(0, 0));
    // Taken at middle height, where the rounded end doesn't reach this far in.
    EXPECT_EQ(pixelAt(image, {f.x() + full->width() - 4, f.y() + 17}), colors::kPass.rgb());
    // The right end is rounded: the corner pixel is not pure fill.
    EXPECT_NE(pixelAt(image, {f.x() + full->width() - 2, f.y() + 1}), colors::kPass.rgb());
}

// --- tabs and the dialog -------------------------------------------------------------------------

// The name is cut in the middle beyond 180; a simulated mark follows it whole, so demonstration
// cameras of one rig keep names that tell them apart.
TEST(GmslMarginChartTabs, NamesAreCutInTheMiddleAt180AndTheSimulatedMarkFollowsWhole) {
    const QString longName = QStringLiteral("GMSL2 camera on the far left of the front bumper rig");
    const QString sim = gmsl_margin_row_texts::kSimulatedSuffix;
    struct Case {
        GmslMarginResultPageViewModel page;
        QString shown;  // empty: cut, checked by its ends
        QString endsWith;
    };
    // The markup-like name has to appear letter for letter. The two simulated names differ only in
    // their middle part, and the suffix must not cost them that part. The long name keeps its
    // beginning and its end, "rig", with the suffix after it if simulated.
    const Case cases[] = {
        {page(QStringLiteral("GM2-A"), 300, 100), QStringLiteral("GM2-A"), {}},
        {page(QStringLiteral("<b>GM2</b>"), 300, 100), QStringLiteral("<b>GM2</b>"), {}},
        {page(QStringLiteral("GM2-AR0233-C"), 300, 100, true), QStringLiteral("GM2-AR0233-C") + sim, {}},
        {page(QStringLiteral("GM2-AR0820-C"), 300, 100, true), QStringLiteral("GM2-AR0820-C") + sim, {}},
        {page(longName, 300, 100), {}, QStringLiteral("rig")},
        {page(longName, 300, 100, true), {}, QStringLiteral("rig") + sim},
    };
    for (const auto& c : cases) {
        GmslMarginResultTab tab(c.page, 0);
        SCOPED_TRACE(c.page.label.toStdString());
        // The limit applies to the name alone, so the suffix is taken off before the width is
        // measured.
        const QString shown = tab.shownText();
        const QString name = c.page.isSimulated ? shown.chopped(sim.size()) : shown;
        EXPECT_LE(QFontMetrics(tab.font()).horizontalAdvance(name), GmslMarginResultTab::kLabelMaxWidth);
        if (!c.shown.isEmpty()) {
            EXPECT_EQ(shown, c.shown);
            EXPECT_FALSE(tab.isCut());
            EXPECT_TRUE(tab.toolTip().isEmpty());
            continue;
        }
        EXPECT_TRUE(tab.isCut());
        EXPECT_TRUE(shown.startsWith(QStringLiteral("GMSL2"))) << shown.toStdString();
        EXPECT_TRUE(shown.endsWith(c.endsWith)) << shown.toStdString();
        // Looked for in the name without its suffix, which proves that the ellipsis sits inside
        // the name.
        EXPECT_TRUE(name.contains(QChar(0x2026)));
        // A cut tab offers its full text, suffix included, as a tooltip; the uncut cases above
        // have none.
        EXPECT_EQ(tab.toolTip(), c.page.tabLabel());
    }
}

// Gives the dialog tests a shown window filled by a navigator, whose top route is the dialog on
// display. The pages are one measured camera and one simulated one, with opposite verdicts: page 0
// fails on SER (80 below 90), page 1 on DES (120 below 150).
class GmslMarginChartDialog : public ::testing::Test {
protected:
    void SetUp() override {
        window.resize(1188, 720);
        auto* layout = new QVBoxLayout(&window);
        layout->setContentsMargins(0, 0, 0, 0);
        // A raw pointer is enough here: adding the navigator to the window's layout makes it a
        // child of the window, which then deletes it.
        navigator = new RootNavigator(new QWidget);
        layout->addWidget(navigator);
        window.show();
        test::settle();
    }

    // In the open dialog: a closed one may linger until its deferred deletion.
    template <class T>
    T* find(const QString& name) {
        // Gives null when no dialog is open as well as when the name or the type doesn't match, so
        // callers check the pointer before they use it.
        return navigator->topRoute() ? navigator->topRoute()->findChild<T*>(name) : nullptr;
    }

    QWidget window;
    RootNavigator* navigator = nullptr;
    ProviderContainer container;
    const std::vector<GmslMarginResultPageViewModel> pages{page(QStringLiteral("GM2-A"), 350, 80),
                                                           page(QStringLiteral("GM2-B"), 120, 200, true)};
};

TEST_F(GmslMarginChartDialog, OpensOnTheClampedPageAndSwitchesByTab) {
    struct Case {
        int initial;
        int selected;
    };
    // With two pages, an index of 5 lands on the last one, 1, and -3 on the first. The dialog and
    // its chart have to agree on the outcome.
    for (const Case c : {Case{0, 0}, Case{1, 1}, Case{5, 1}, Case{-3, 0}}) {
        GmslMarginResultsDialog dialog(pages, c.initial);
        EXPECT_EQ(dialog.selectedIndex(), c.selected) << c.initial;
        EXPECT_EQ(dialog.chart()->selectedIndex(), c.selected) << c.initial;
    }

    // The same clamping through open(): 9 selects page 1, so the simulated camera is on display
    // first.
    auto* dialog = GmslMarginResultsDialog::open(&window, pages, 9);
    ASSERT_NE(dialog, nullptr);
    test::settle();
    auto* tab0 = find<GmslMarginResultTab>(QStringLiteral("gmslResultTab:0"));
    auto* tab1 = find<GmslMarginResultTab>(QStringLiteral("gmslResultTab:1"));
    ASSERT_TRUE(tab0 && tab1);
    EXPECT_TRUE(tab1->isSelected());
    EXPECT_EQ(tab1->textColor(), colors::kSelectedTab);
    EXPECT_EQ(tab0->textColor(), colors::kUnselectedTab);
    // Page 1 is simulated: its cards carry the mark beside the verdict.
    auto cards = dialog->chart()->singleChart()->cards();
    ASSERT_EQ(cards.size(), 2);
    ASSERT_NE(cards[0]->simulatedMark(), nullptr);
    EXPECT_EQ(cards[0]->simulatedMark()->text(), QStringLiteral("(simulated)"));
    // The mark ends 8 before the badge; right() is the last column inside the mark, so 1 is added
    // to reach its outer edge.
    EXPECT_EQ(cards[0]->simulatedMark()->geometry().right() + 1 + 8, cards[0]->badge()->geometry().left());
    EXPECT_EQ(cards[1]->details()->marginRow()->label()->text(), QStringLiteral("Margin: 120 mV"));

    QTest::mouseClick(tab0, Qt::LeftButton);
    test::settle();
    EXPECT_EQ(dialog->selectedIndex(), 0);
    EXPECT_TRUE(tab0->isSelected());
    EXPECT_FALSE(tab1->isSelected());
    // The cards are asked for again after the switch rather than reusing pointers taken while page
    // 1 was shown.
    cards = dialog->chart()->singleChart()->cards();
    EXPECT_EQ(cards[0]->simulatedMark(), nullptr);
    EXPECT_EQ(cards[1]->details()->marginRow()->label()->text(), QStringLiteral("Margin: 350 mV"));
}

TEST_F(GmslMarginChartDialog, ClosesByOkTheCloseButtonOrEscapeNeverByAPressOutside) {
    // An empty name stands for Escape.
    for (const QString& button :
         {QStringLiteral("gmslResultsOkButton"), QStringLiteral("gmslResultsCloseButton"), QString()}) {
        bool done = false;
        // Awaits the dialog's task and then raises the flag, so the test can watch for completion
        // while it goes on sending input. The flag comes in as a parameter because parameters are
        // kept in the coroutine's frame.
        auto runner = [](QCoro::Task<void> t, bool* flag) -> QCoro::Task<void> {
            co_await std::move(t);
            *flag = true;
        };
        auto shown = showGmslMarginResultsDialog(container, &window, pages, 0);
        auto watched = runner(std::move(shown), &done);
        test::settle();
        ASSERT_NE(navigator->topRoute(), nullptr);
        // A point near the route's top left corner, outside the dialog. The press must neither
        // finish the task nor take the route away.
        QTest::mouseClick(navigator->topRoute(), Qt::LeftButton, {}, QPoint(5, 5));
        test::settle();
        EXPECT_FALSE(done);
        ASSERT_NE(navigator->topRoute(), nullptr);

        if (button.isEmpty()) {
            QTest::keyClick(navigator->topRoute(), Qt::Key_Escape);
        } else {
            auto* press = find<QWidget>(button);
            ASSERT_NE(press, nullptr);
            QTest::mouseClick(press, Qt::LeftButton);
        }
        EXPECT_TRUE(test::waitUntil([&] { return done; }, 20000)) << button.toStdString();
        // The route has to be gone once the task is done; the next way of closing then starts from
        // an empty navigator.
        EXPECT_EQ(navigator->topRoute(), nullptr);
    }
}

TEST_F(GmslMarginChartDialog, FitsTheWindowAndShowsOnlyTitleAndOkWithoutPages) {
    // A copy of the fixture's pages, which are const, with a long simulated name added so that the
    // tabs have more to fit in.
    std::vector<GmslMarginResultPageViewModel> many = pages;
    many.push_back(
        page(QStringLiteral("GMSL2 camera on the far left of the front bumper rig"), 500, 0, true));
    auto* dialog = GmslMarginResultsDialog::open(&window, many, 1);
    ASSERT_NE(dialog, nullptr);
    test::settle();
    EXPECT_EQ(dialog->width(), GmslMarginResultsDialog::kContentWidth + 48);
    // The limit is 78 percent of the window's height of 720: 561.6, rounded to 562.
    EXPECT_LE(dialog->height(), qRound(720 * 0.78));
    // Both cards side by side with their details at this width.
    for (auto* card : dialog->chart()->singleChart()->cards()) EXPECT_TRUE(card->detailsBesideScale());
    const QImage shot = window.grab().toImage();
    if (const QByteArray folder = qgetenv("ZV_GMSL_CHART_SHOTS"); !folder.isEmpty()) {
        shot.save(QString::fromUtf8(folder) + QStringLiteral("/results-dialog.png"));
    }
    // The outline in the theme's accent colour on the dialog's left edge.
    const QPoint left = dialog->mapTo(&window, QPoint(1, dialog->height() / 2));
    // Sampled one column in from the edge and at half height, away from the corners.
    EXPECT_EQ(pixelAt(shot, left), QColor(0xF5, 0x63, 0x23).rgb());
    // Closed and settled before the next dialog opens, so that find() below searches the empty
    // dialog and not this one.
    dialog->closeDialog();
    test::settle();

    // Without pages the requested index 3 falls back to 0, though there is no page 0. The chart
    // shrinks to nothing and no tab is made, but the OK button has to stay, so that the dialog can
    // still be closed with it.
    auto* empty = GmslMarginResultsDialog::open(&window, {}, 3);
    ASSERT_NE(empty, nullptr);
    test::settle();
    EXPECT_EQ(empty->selectedIndex(), 0);
    EXPECT_EQ(empty->chart()->size(), QSize(0, 0));
    EXPECT_EQ(find<GmslMarginResultTab>(QStringLiteral("gmslResultTab:0")), nullptr);
    ASSERT_NE(find<QWidget>(QStringLiteral("gmslResultsOkButton")), nullptr);
    // isVisible() is true only if the button's parents are shown too, so this also covers the
    // dialog around it.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("gmslResultsOkButton"))->isVisible());
    if (const QByteArray folder = qgetenv("ZV_GMSL_CHART_SHOTS"); !folder.isEmpty()) {
        window.grab().save(QString::fromUtf8(folder) + QStringLiteral("/results-dialog-empty.png"));
    }
}

}  // namespace
}  // namespace zv
