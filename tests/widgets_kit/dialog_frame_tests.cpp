/*
 * Checks a dialog frame by rendering it and reading single pixels, and its title row and labels by
 * reading their fonts, style sheets and names. Each test hosts frames in a themed host, and two of
 * them change the theme while a frame is alive to see that its colours follow. Pending events are
 * settled before pixels are read, so that resizes and repaints have taken effect.
 */
#include <QHBoxLayout>
#include <QImage>
#include <QLabel>

#include <gtest/gtest.h>

#include "presentation/theme/theme.h"
#include "presentation/widgets/buttons/action_button.h"
#include "presentation/widgets/dialogs/kit_dialog_frame.h"
#include "widgets_kit/kit_test_support.h"

namespace zv {
namespace {

// Renders the whole widget anew on each call, so the result reflects its present state. The
// position is in image pixels, which equal widget coordinates at a device pixel ratio of 1.
QColor pixel(QWidget* w, QPoint at) { return w->grab().toImage().pixelColor(at); }

// The middle of the outline's stroke on the left edge, half-way down.
QPoint onOutline(QWidget* w) { return {1, w->height() / 2}; }

TEST(KitDialogFrame, PaintsItsSurfaceInsideAnAccentOutlineThatFollowsTheTheme) {
    struct Case {
        KitDialogSurface surface;
        QColor inside;  // in Ocean Blue
    };
    const Case cases[] = {
        {KitDialogSurface::light, Qt::white},
        {KitDialogSurface::theme, PredefinedThemes::oceanBlue().primaryColor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.surface));
        test::ThemedHost host;
        auto* frame = host.add(new KitDialogFrame(nullptr, c.surface));
        // At this size (150, 80) is the centre, well inside the surface, and onOutline gives (1,
        // 80).
        frame->resize(300, 160);
        test::settle();
        EXPECT_EQ(pixel(frame, {150, 80}), c.inside);
        EXPECT_EQ(pixel(frame, onOutline(frame)), PredefinedThemes::oceanBlue().accentColor);
        // The rounded corner leaves what lies beneath.
        EXPECT_EQ(pixel(frame, {0, 0}).alpha(), 0);

        test::await(host.provider->changeTheme(PredefinedThemes::mountainGreen()));
        test::settle();
        EXPECT_EQ(pixel(frame, onOutline(frame)), PredefinedThemes::mountainGreen().accentColor);
        // The light surface is plain white in the table, not a theme colour, so a new fill is
        // expected for the theme surface alone.
        if (c.surface == KitDialogSurface::theme)
            EXPECT_EQ(pixel(frame, {150, 80}), PredefinedThemes::mountainGreen().primaryColor);
    }
}

TEST(KitDialogFrame, AnotherOutlineForOneStateAndBackToTheAccent) {
    test::ThemedHost host;
    auto* frame = host.add(new KitDialogFrame);
    frame->resize(300, 160);
    const QColor grey(0xC8, 0xD3, 0xDC);
    // At width 1 the stroke covers column 0, and column 2 already shows the surface. The accent
    // outline is wider and is sampled at column 1.
    frame->setOutline(grey, 1.0);
    test::settle();
    EXPECT_EQ(pixel(frame, {0, 80}), grey);
    EXPECT_EQ(pixel(frame, {2, 80}), QColor(Qt::white)) << "a thin outline leaves the rest white";
    // An empty colour drops the override and brings the theme's accent back.
    frame->setOutline(std::nullopt);
    test::settle();
    EXPECT_EQ(pixel(frame, onOutline(frame)), PredefinedThemes::oceanBlue().accentColor);
}

// Titles, texts and the close button read on their surface, in the theme's font, and titles follow
// the theme's colour.
TEST(KitDialogFrame, TitleRowTextsAndCloseButtonTakeTheSurfaceColoursAndTheThemeFont) {
    test::ThemedHost host(PredefinedThemes::dreamPurple());
    for (KitDialogSurface surface : {KitDialogSurface::light, KitDialogSurface::theme}) {
        SCOPED_TRACE(static_cast<int>(surface));
        auto* frame = host.add(new KitDialogFrame(nullptr, surface));
        ActionButton* close = nullptr;
        QLabel* title = nullptr;
        bool closed = false;
        // The row hands its close button and title back through the last two pointers, and builds
        // their object names from the given prefix: exportProfile becomes exportProfileTitle and
        // exportProfileCloseButton.
        frame->setLayout(kitDialogTitleRow(
            QStringLiteral("Export Profile"), QStringLiteral("exportProfile"), [&] { closed = true; }, frame,
            &close, &title));
        QLabel* text = kitDialogLabel(QStringLiteral("Select"), KitDialogTextRole::text, 15, 400, frame);
        const KitDialogColors colors = KitDialogColors::of(surface, PredefinedThemes::dreamPurple());
        // Fatal, because both pointers are dereferenced below.
        ASSERT_TRUE(close && title);
        EXPECT_EQ(title->objectName(), QStringLiteral("exportProfileTitle"));
        EXPECT_EQ(close->objectName(), QStringLiteral("exportProfileCloseButton"));
        EXPECT_EQ(title->font().family(), QString::fromLatin1(AppTheme::fontFamily));
        EXPECT_EQ(text->font().family(), QString::fromLatin1(AppTheme::fontFamily));
        // name() gives the colour as #rrggbb, so the style sheet has to spell it in that form.
        EXPECT_TRUE(title->styleSheet().contains(colors.title.name()));
        EXPECT_TRUE(text->styleSheet().contains(colors.text.name()));
        EXPECT_EQ(close->params().iconColor, colors.closeIcon);
        close->click();
        EXPECT_TRUE(closed);
        // Light titles are in the theme's own colour, so they follow a theme change.
        if (surface == KitDialogSurface::light) {
            EXPECT_EQ(colors.title, PredefinedThemes::dreamPurple().primaryColor);
            test::await(host.provider->changeTheme(PredefinedThemes::oceanBlue()));
            EXPECT_TRUE(title->styleSheet().contains(PredefinedThemes::oceanBlue().primaryColor.name()));
            // Restores the theme for the next pass, which shares this host and takes its expected
            // colours from Dream Purple.
            test::await(host.provider->changeTheme(PredefinedThemes::dreamPurple()));
        }
        // Deleted while the local flag is still in scope, since the close callback refers to it;
        // this also keeps the old frame out of the next pass.
        delete frame;
    }
}

}  // namespace
}  // namespace zv
