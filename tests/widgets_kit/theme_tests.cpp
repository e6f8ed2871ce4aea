/*
 * Checks the predefined themes, the provider that restores, changes and saves the current one, the
 * text styles, and the binding of widgets to a provider. Providers get their store through an
 * opener function, so a test can supply an in-memory store, one that refuses writes or an opener
 * that throws. A stored name takes effect in initialize, and both that and changeTheme are awaited
 * before the result is read.
 */
#include "presentation/theme/theme.h"

#include <QLabel>

#include <gtest/gtest.h>

#include "core/errors/app_errors.h"
#include "core/preferences/preference_store.h"
#include "kit_test_support.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_provider.h"

using namespace zv;

namespace {

std::unique_ptr<InMemoryPreferenceStore> storeWith(std::optional<QString> name) {
    auto s = std::make_unique<InMemoryPreferenceStore>();
    // Without a name the key stays absent, which is the state of a first run.
    if (name) s->setString(QStringLiteral("selected_theme"), *name);
    return s;
}

// The store outlives every provider that opens it.
ThemeProvider::PreferenceOpener opener(PreferenceStore& s) {
    // The return type has to be spelled out. A deduced one would drop the reference and try to
    // return the store by value.
    return [&s]() -> PreferenceStore& { return s; };
}

}  // namespace

TEST(PredefinedThemes, ListsTheThreeThemesInOrderWithTheirSignatureColours) {
    const auto& all = PredefinedThemes::allThemes();
    // Stops the test on a wrong count, because the loop below indexes the list from 0 to 2.
    ASSERT_EQ(all.size(), 3);
    struct Row {
        QString name;
        QRgb primary, accent, button, hover, pressed, disabled;
    };
    // The numbers read as alpha, red, green, blue; the leading FF is full opacity, which rgba()
    // includes in the comparison.
    const Row rows[] = {
        {"Ocean Blue", 0xFF003A66, 0xFFF56323, 0xFF2B6F9F, 0xFF347AA8, 0xFF215778, 0xFF3B5673},
        {"Dream Purple", 0xFF4C266E, 0xFFAB47BC, 0xFF9C47C9, 0xFFB55CE3, 0xFF6A1B9A, 0xFF67477A},
        {"Mountain Green", 0xFF2E3D39, 0xFF63935D, 0xFF63935D, 0xFF78AA70, 0xFF486A44, 0xFF4D614D},
    };
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(rows[i].name.toStdString());
        EXPECT_EQ(all[i].name, rows[i].name);
        EXPECT_EQ(all[i].primaryColor.rgba(), rows[i].primary);
        EXPECT_EQ(all[i].accentColor.rgba(), rows[i].accent);
        EXPECT_EQ(all[i].buttonColor.rgba(), rows[i].button);
        EXPECT_EQ(all[i].buttonHoverColor.rgba(), rows[i].hover);
        EXPECT_EQ(all[i].buttonPressedColor.rgba(), rows[i].pressed);
        EXPECT_EQ(all[i].buttonDisabledColor.rgba(), rows[i].disabled);
        EXPECT_EQ(all[i].textColor, QColor(Qt::white));
    }
}

TEST(PredefinedThemes, DerivedOverlayColoursAreTheSameInEveryTheme) {
    const auto& all = PredefinedThemes::allThemes();
    for (const auto& t : all) {
        EXPECT_EQ(t.contentSectionColor(), all[0].contentSectionColor());
        EXPECT_EQ(t.titleBarColor(), all[0].titleBarColor());
    }
    // rgb() reports full alpha whatever the colour has, hence the FF here and the separate alpha
    // checks.
    EXPECT_EQ(all[0].contentSectionColor().rgb(), 0xFF242424u);
    // The tolerance covers 8-bit rounding: 0.15 of 255 is 38.25, and 38 / 255 is about 0.149.
    EXPECT_NEAR(all[0].contentSectionColor().alphaF(), 0.15, 0.005);
    EXPECT_NEAR(all[0].titleBarColor().alphaF(), 0.3, 0.005);
}

TEST(ThemeProvider, RestoresOnlyAnExactlyMatchingStoredName) {
    struct Case {
        std::optional<QString> stored;
        QString expected;
    };
    // The match is exact, case included: "mountain green" is treated like the unknown "Sunset" and
    // like no entry at all, and gives Ocean Blue.
    const Case cases[] = {
        {QStringLiteral("Mountain Green"), QStringLiteral("Mountain Green")},
        {QStringLiteral("Dream Purple"), QStringLiteral("Dream Purple")},
        {QStringLiteral("mountain green"), QStringLiteral("Ocean Blue")},
        {QStringLiteral("Sunset"), QStringLiteral("Ocean Blue")},
        {std::nullopt, QStringLiteral("Ocean Blue")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored.value_or("<absent>").toStdString());
        const auto store = storeWith(c.stored);
        ThemeProvider p(opener(*store));
        // Start from another theme so a missing restore cannot pass by accident.
        test::await(p.changeTheme(PredefinedThemes::dreamPurple()));
        // Counting starts after the change above, so the one expected notification belongs to
        // initialize, which sends it even when it falls back.
        int notified = 0;
        QObject::connect(&p, &ThemeProvider::themeChanged, [&] { ++notified; });
        // The stored name still decides here, so the change made before initialize must not have
        // overwritten it. A name without a match leads to Ocean Blue and does not keep Dream
        // Purple.
        test::await(p.initialize());
        EXPECT_EQ(p.currentTheme().name, c.expected);
        EXPECT_EQ(notified, 1);
        EXPECT_TRUE(p.hasPreferenceStore());
    }
}

TEST(ThemeProvider, ChangeThemeSavesTheNameAndNotifies) {
    auto store = storeWith(std::nullopt);
    ThemeProvider p(opener(*store));
    test::await(p.initialize());
    QList<QString> heard;
    QObject::connect(&p, &ThemeProvider::themeChanged, [&](const ThemeColors& t) { heard << t.name; });
    test::await(p.changeTheme(PredefinedThemes::mountainGreen()));
    EXPECT_EQ(store->getString(QStringLiteral("selected_theme")), QStringLiteral("Mountain Green"));
    EXPECT_EQ(heard, QList<QString>{QStringLiteral("Mountain Green")});

    // The next run restores it.
    ThemeProvider next(opener(*store));
    test::await(next.initialize());
    // Compares the whole theme, not just its name, so the colours have to come back too.
    EXPECT_EQ(next.currentTheme(), PredefinedThemes::mountainGreen());
}

TEST(ThemeProvider, AFailedSaveKeepsTheChangeAndStillNotifies) {
    auto store = storeWith(std::nullopt);
    ThemeProvider p(opener(*store));
    test::await(p.initialize());
    // Set after initialize, so the store is open and only the write fails.
    store->failWrites = true;
    int notified = 0;
    QObject::connect(&p, &ThemeProvider::themeChanged, [&] { ++notified; });
    test::await(p.changeTheme(PredefinedThemes::dreamPurple()));
    EXPECT_EQ(p.currentTheme().name, QStringLiteral("Dream Purple"));
    EXPECT_EQ(notified, 1);
    // The store began empty, so a missing key shows that the failed write left nothing behind.
    EXPECT_FALSE(store->contains(QStringLiteral("selected_theme")));
}

TEST(ThemeProvider, WithoutAStoreThemesStillChangeForTheRun) {
    // The opener throws when called. initialize has to absorb that and leave the provider on Ocean
    // Blue without a store.
    ThemeProvider p([]() -> PreferenceStore& { throw PlainException(QStringLiteral("disk gone")); });
    test::await(p.initialize());  // must not throw
    EXPECT_FALSE(p.hasPreferenceStore());
    EXPECT_EQ(p.currentTheme().name, QStringLiteral("Ocean Blue"));
    test::await(p.changeTheme(PredefinedThemes::mountainGreen()));
    EXPECT_EQ(p.currentTheme().name, QStringLiteral("Mountain Green"));
}

TEST(ThemeProvider, ThemeDataUsesThePrimaryColourForPageAndAccentFonts) {
    // Built without an opener and not initialized: changeTheme works on such a provider as well.
    ThemeProvider p;
    test::await(p.changeTheme(PredefinedThemes::dreamPurple()));
    const ThemeData d = p.themeData();
    EXPECT_EQ(d.pageBackground, PredefinedThemes::dreamPurple().primaryColor);
    EXPECT_EQ(d.primaryColor, PredefinedThemes::dreamPurple().primaryColor);
    EXPECT_EQ(d.dialogBackground, QColor(Qt::white));
    EXPECT_EQ(d.bodyLarge.pixelSize(), 15);
    EXPECT_EQ(d.bodyLarge.weight(), 400);
    EXPECT_EQ(d.headlineLarge.pixelSize(), 16);
    EXPECT_EQ(d.headlineLarge.weight(), 700);
    // The palette is derived from the theme data, and its window colour has to agree with
    // pageBackground.
    EXPECT_EQ(d.palette().color(QPalette::Window), PredefinedThemes::dreamPurple().primaryColor);
}

TEST(AppTheme, TextStylesCarryTheirSizesWeightsAndColours) {
    EXPECT_EQ(AppTheme::contentStyle, (TextStyle{15, 500, QColor(0xB5, 0xCC, 0xD8)}));
    EXPECT_EQ(AppTheme::contentWhite, (TextStyle{15, 500, QColor(Qt::white)}));
    EXPECT_EQ(AppTheme::headerStyle, (TextStyle{17, 700, QColor(0xB5, 0xCC, 0xD8)}));
    EXPECT_EQ(AppTheme::subheaderStyle, (TextStyle{16, 600, QColor(0x00, 0x3A, 0x66)}));
    // Alpha is compared with a tolerance, since 0.3 has no exact value in a colour channel.
    EXPECT_NEAR(AppTheme::disabledWhite.alphaF(), 0.3, 0.01);
    EXPECT_EQ(AppTheme::headerStyle.font().family(), QStringLiteral("Inter"));
    EXPECT_EQ(AppTheme::headerStyle.font().weight(), 700);
}

TEST(ThemeBinding, FollowsTheProviderOfItsPlaceInTheWidgetTree) {
    // The providers are declared before the widgets and so are destroyed after them. Neither is
    // initialized, and blue starts on Ocean Blue.
    ThemeProvider blue;
    ThemeProvider green;
    test::await(green.changeTheme(PredefinedThemes::mountainGreen()));
    QWidget left;
    QWidget right;
    ThemeProvider::attach(&left, &blue);
    ThemeProvider::attach(&right, &green);

    auto* label = new QLabel(&left);
    QString applied;
    // The callback runs once during the binding itself, so applied holds a name before any theme
    // changes.
    bindTheme(label, [&](const ThemeColors& t) { applied = t.name; });
    EXPECT_EQ(applied, QStringLiteral("Ocean Blue"));

    test::await(blue.changeTheme(PredefinedThemes::dreamPurple()));
    EXPECT_EQ(applied, QStringLiteral("Dream Purple"));

    label->setParent(&right);  // moves under the other provider
    EXPECT_EQ(applied, QStringLiteral("Mountain Green"));
    // The old provider changes its theme while the label sits under the other one. A connection
    // left over from before the move would put "Ocean Blue" into applied.
    test::await(blue.changeTheme(PredefinedThemes::oceanBlue()));
    EXPECT_EQ(applied, QStringLiteral("Mountain Green")) << "no longer listens to the old provider";
}
