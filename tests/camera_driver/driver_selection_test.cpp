/*
 * Checks how the indexes picked in the catalog lists become a valid selection and then named
 * entries. The normalizer pulls stray indexes back into the catalog, while the selection mapper
 * takes indexes as they are and returns nothing when one does not fit, so indexes should be
 * normalized before they are mapped. The adapter tests follow one rule through three mappers that
 * must agree. Small hand-built catalogs supply the categories, models and options, and nothing is
 * shared between tests.
 */
#include <gtest/gtest.h>

#include "features/camera_driver/domain/mappers/online_driver_selection_mappers.h"

namespace zv {
namespace {

// Derives the module name from the id, so a mapped selection shows which option it came from: krob
// gives module-krob.
DriverCatalogOption option(const char* id, bool isDefault = false) {
    DriverCatalogOption o;
    o.driverProfileId = QString::fromLatin1(id);
    o.cameraModule = QStringLiteral("module-") + QString::fromLatin1(id);
    o.interfaceType = QStringLiteral("mipi");
    o.isDefault = isDefault;
    return o;
}

DriverCatalogModel model(const char* id, std::vector<DriverCatalogOption> options) {
    // Filled by position: id, label, supported versions, options. The label is the id in capitals,
    // so a mapper that used the label in place of the id would fail.
    return {QString::fromLatin1(id), QString::fromLatin1(id).toUpper(), {}, std::move(options)};
}

// Three categories: two models (two options, the second default; one option), no models, and a
// model without options.
DriverCatalog nvidiaCatalog() {
    DriverCatalog c;
    c.family.categories = {
        {QStringLiteral("devkit"),
         QStringLiteral("Kits"),
         {model("orin", {option("kroa"), option("krob", true)}), model("xavier", {option("kroc")})}},
        {QStringLiteral("empty"), QStringLiteral("Empty"), {}},
        {QStringLiteral("bare"), QStringLiteral("Bare"), {model("nothing", {})}},
    };
    return c;
}

// No option is marked as default, and the model ids equal the board family texts, which is how a
// detected board finds its model.
DriverCatalog piCatalog() {
    DriverCatalog c;
    c.family.categories = {
        {QStringLiteral("boards"),
         QStringLiteral("Boards"),
         {model("pi4", {option("a"), option("b")}), model("pi5", {option("c"), option("d")})}}};
    return c;
}

// An empty family means an environment was probed but the board is not known, which is a different
// input from having no environment at all.
DriverEnvironment board(std::optional<QString> family) {
    DriverEnvironment e;
    e.family = OnlineDriverFamily::raspberryPi;
    e.raspberryPiBoardFamily = std::move(family);
    return e;
}

OnlineDriverSelection sel(int category, int model, int option, bool twoLane = false) {
    return {category, model, option, twoLane};
}

// A stray category or model moves to the nearest valid index, but a stray option goes to the
// model's default, or to 0 if there is none. On orin an option of -1 therefore gives 1, where
// clamping would give 0.
TEST(DriverSelectionNormalize, KeepsIndexesInsideTheCatalog) {
    const OnlineDriverSelectionNormalizer normalizer;
    const auto nvidia = OnlineDriverFamily::nvidia;
    const auto pi = OnlineDriverFamily::raspberryPi;
    // A catalog that is present but empty leaves the input untouched, just as a missing catalog
    // does, because there is no range to clamp to.
    DriverCatalog noCategories;
    struct Case {
        const char* name;
        std::optional<DriverCatalog> catalog;
        std::optional<DriverEnvironment> environment;
        OnlineDriverFamily family;
        OnlineDriverSelection in;
        OnlineDriverSelection out;
    };
    // A known board overrides the chosen model: with pi5, sel(0, 0, 1) becomes sel(0, 1, 1),
    // keeping the option index. This applies to the Raspberry Pi family alone, as the last row
    // shows with the same catalog and board.
    const Case cases[] = {
        {"no catalog keeps negatives", std::nullopt, std::nullopt, nvidia, sel(-1, -2, -3, true),
         sel(-1, -2, -3, true)},
        {"no categories keeps input", noCategories, std::nullopt, nvidia, sel(5, 5, 5), sel(5, 5, 5)},
        {"category above the range", nvidiaCatalog(), std::nullopt, nvidia, sel(7, 0, 0), sel(2, 0, 0)},
        {"category below the range", nvidiaCatalog(), std::nullopt, nvidia, sel(-1, 0, 0), sel(0, 0, 0)},
        {"category without models", nvidiaCatalog(), std::nullopt, nvidia, sel(1, 4, 4), sel(1, 0, 0)},
        {"model clamped", nvidiaCatalog(), std::nullopt, nvidia, sel(0, 9, 0), sel(0, 1, 0)},
        {"index 0 stays although another is default", nvidiaCatalog(), std::nullopt, nvidia, sel(0, 0, 0),
         sel(0, 0, 0)},
        {"option out of range takes the default", nvidiaCatalog(), std::nullopt, nvidia, sel(0, 0, 5),
         sel(0, 0, 1)},
        {"negative option takes the default", nvidiaCatalog(), std::nullopt, nvidia, sel(0, 0, -1),
         sel(0, 0, 1)},
        {"no default takes 0", nvidiaCatalog(), std::nullopt, nvidia, sel(0, 1, 3), sel(0, 1, 0)},
        {"model without options", nvidiaCatalog(), std::nullopt, nvidia, sel(2, 0, 3), sel(2, 0, 0)},
        {"two-lane flag kept", nvidiaCatalog(), std::nullopt, nvidia, sel(0, 0, 0, true), sel(0, 0, 0, true)},
        {"pi5 board points at pi5", piCatalog(), board(QStringLiteral("pi5")), pi, sel(0, 0, 1),
         sel(0, 1, 1)},
        {"pi4 board points at pi4", piCatalog(), board(QStringLiteral("pi4")), pi, sel(0, 7, 0),
         sel(0, 0, 0)},
        {"no board family keeps the clamped model", piCatalog(), board(std::nullopt), pi, sel(0, 7, 0),
         sel(0, 1, 0)},
        {"unknown board keeps the model", piCatalog(), board(QStringLiteral("pi3")), pi, sel(0, 1, 0),
         sel(0, 1, 0)},
        {"no environment keeps the model", piCatalog(), std::nullopt, pi, sel(0, 1, 0), sel(0, 1, 0)},
        {"board ignored for NVIDIA", piCatalog(), board(QStringLiteral("pi5")), nvidia, sel(0, 0, 0),
         sel(0, 0, 0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(normalizer.normalize(c.catalog, c.environment, c.family, c.in), c.out);
    }
}

TEST(DriverSelectionTryBuild, NamesTheChosenEntriesOrNone) {
    const DriverResolutionSelectionMapper mapper;
    const std::optional<DriverCatalog> nvidia = nvidiaCatalog();

    // Option 1 of orin is krob, and its fields are copied along with the ids of the category and
    // model around it.
    const auto built = mapper.tryBuild(nvidia, std::nullopt, OnlineDriverFamily::nvidia, sel(0, 0, 1));
    DriverResolutionSelection expected;
    expected.categoryId = QStringLiteral("devkit");
    expected.platformModelId = QStringLiteral("orin");
    expected.driverProfileId = QStringLiteral("krob");
    expected.interfaceType = QStringLiteral("mipi");
    expected.cameraModule = QStringLiteral("module-krob");
    EXPECT_EQ(built, expected);

    // In order: option above and below its range, category below and above, model above and below,
    // a category without models, and a model without options. None of them is corrected.
    for (const OnlineDriverSelection& s : {sel(0, 0, 2), sel(0, 0, -1), sel(-1, 0, 0), sel(3, 0, 0),
                                           sel(0, 2, 0), sel(0, -1, 0), sel(1, 0, 0), sel(2, 0, 0)}) {
        SCOPED_TRACE(testing::Message() << s.selectedCategoryIndex << "/" << s.selectedModelIndex << "/"
                                        << s.selectedDriverOptionIndex);
        EXPECT_EQ(mapper.tryBuild(nvidia, std::nullopt, OnlineDriverFamily::nvidia, s), std::nullopt);
    }
    EXPECT_EQ(mapper.tryBuild(std::nullopt, std::nullopt, OnlineDriverFamily::nvidia, sel(0, 0, 0)),
              std::nullopt);

    // Model 1 is pi5 and its option 0 is c. Category and model ids stay unset for this family, and
    // the adapter comes from the board.
    const auto pi = mapper.tryBuild(piCatalog(), board(QStringLiteral("pi5")),
                                    OnlineDriverFamily::raspberryPi, sel(0, 1, 0));
    ASSERT_TRUE(pi);
    EXPECT_EQ(pi->family, OnlineDriverFamily::raspberryPi);
    EXPECT_EQ(pi->driverProfileId, "c");
    EXPECT_FALSE(pi->categoryId);
    EXPECT_FALSE(pi->platformModelId);
    EXPECT_EQ(pi->adapter, "rpi22");
}

// rpi22 needs both a pi5 board and the two-lane flag off; every other row, including an unknown
// board or no environment, gives rpi15.
TEST(DriverSelectionAdapter, FollowsBoardAndTwoLaneProfile) {
    const RaspberryPiAdapterMapper adapter;
    const OnlineDriverInstallerOptionsMapper options;
    const DriverResolutionSelectionMapper mapper;
    struct Case {
        std::optional<DriverEnvironment> environment;
        bool twoLane;
        const char* adapter;
    };
    const Case cases[] = {
        {board(QStringLiteral("pi5")), false, "rpi22"}, {board(QStringLiteral("pi5")), true, "rpi15"},
        {board(QStringLiteral("pi4")), false, "rpi15"}, {board(QStringLiteral("pi4")), true, "rpi15"},
        {board(std::nullopt), false, "rpi15"},          {std::nullopt, false, "rpi15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message()
                     << (c.environment ? c.environment->raspberryPiBoardFamily.value_or("none")
                                       : QStringLiteral("no environment"))
                            .toStdString()
                     << " two-lane " << c.twoLane);
        // Hides the board() helper inside the loop body; the call after the loop reaches the
        // function again.
        const auto board = c.environment ? c.environment->raspberryPiBoardFamily : std::nullopt;
        EXPECT_EQ(adapter.map(board, c.twoLane), c.adapter);
        const auto map = options.map(c.environment, OnlineDriverFamily::raspberryPi, sel(0, 0, 0, c.twoLane));
        EXPECT_EQ(map, (QMap<QString, QString>{{"adapter", c.adapter}}));
        // The selection always points at the pi4 model, even on a pi5 board, so this also shows
        // that the adapter follows the board and not the chosen model.
        EXPECT_EQ(mapper
                      .tryBuild(piCatalog(), c.environment, OnlineDriverFamily::raspberryPi,
                                sel(0, 0, 0, c.twoLane))
                      ->adapter,
                  c.adapter);
    }
    // Even with a pi5 board in the environment, NVIDIA gets no installer options.
    EXPECT_TRUE(
        options.map(board(QStringLiteral("pi5")), OnlineDriverFamily::nvidia, sel(0, 0, 0)).isEmpty());
}

}  // namespace
}  // namespace zv
