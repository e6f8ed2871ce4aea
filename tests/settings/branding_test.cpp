/*
 * Checks the logo choice from stored keys up to the drawn header: the repository over a preference
 * store, the notifier that validates and saves a choice, and the builder and widgets that show it.
 * Most tests take the notifier from a test bed's container, run updateLogo to its end with
 * test::await, then compare its state, the stored keys and what a header shows. Loading through a
 * fresh repository stands for the next start of the program. Logo files are real ones in the bed's
 * folder, including pipes, folders and links, since the answers depend on what stands at the path.
 */
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QLayout>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>
#include <qcoro/qcorosignal.h>

#include "core/async/async.h"
#include "features/branding/data/repositories/shared_preferences_logo_preferences_repository.h"
#include "features/branding/data/services/logo_file_validator.h"
#include "features/branding/di/branding_providers.h"
#include "features/branding/presentation/widgets/logo_builder.h"
#include "features/branding/presentation/widgets/logo_widget.h"
#include "settings_test_fixture.h"
#include "support/fifo_watchdog.h"
#include "support/log_capture.h"
#include "support/test_support.h"

namespace zv {
namespace {

using test::SettingsTestBed;

// The repository gets an opener that hands back the caller's store by reference, so the store must
// outlive it. Calling this again over the same store gives a repository without any history, and
// what that one loads can come from the keys alone.
SharedPreferencesLogoPreferencesRepository repositoryOver(PreferenceStore& store) {
    return SharedPreferencesLogoPreferencesRepository([&store]() -> PreferenceStore& { return store; });
}

// An absent key and an index outside 0 to 3 both read as the default logo. The rows 4 and -1 sit
// just past either end of the known range.
TEST(LogoPreferencesTest, StoredModeIndexReadsAsItsModeAndAnythingElseAsTheDefault) {
    const std::pair<std::optional<qint64>, LogoMode> rows[] = {
        {std::nullopt, LogoMode::defaultLogo},
        {0, LogoMode::defaultLogo},
        {1, LogoMode::hide},
        {2, LogoMode::customSvg},
        {3, LogoMode::customText},
        {4, LogoMode::defaultLogo},
        {-1, LogoMode::defaultLogo},
    };
    for (const auto& [stored, mode] : rows) {
        InMemoryPreferenceStore store;
        // The row without a value leaves the key unset, which is a different case from storing 0
        // although both read as the default.
        if (stored) store.setInt(QStringLiteral("logo_mode"), *stored);
        // 999 is just a label for the absent key in a failure's text; no row stores it.
        EXPECT_EQ(repositoryOver(store).loadNow().mode, mode) << (stored ? *stored : 999);
    }
}

TEST(LogoPreferencesTest, SaveWritesTheThreeKeysInOrderAndRemovesAbsentOnes) {
    test::RecordingPreferenceStore store;
    // An old path is stored first so that the save has something to remove. The record is then
    // emptied, or this seeding write would show up in the list compared below.
    store.setString(QStringLiteral("logo_custom_svg_path"), QStringLiteral("/old.svg"));
    store.writes.clear();
    auto repo = repositoryOver(store);
    repo.saveNow({LogoMode::customText, QStringLiteral("ACME"), std::nullopt});
    // The mode goes first, then the text, then the path. A value that is absent removes its key
    // instead of storing an empty string, so a later load gives nullopt and not "".
    EXPECT_EQ(store.writes, (std::vector<QString>{"setInt logo_mode", "setString logo_custom_text",
                                                  "remove logo_custom_svg_path"}));
    EXPECT_EQ(repo.loadNow(),
              (LogoConfiguration{LogoMode::customText, QStringLiteral("ACME"), std::nullopt}));
    // Nothing trimmed on the way back.
    store.setString(QStringLiteral("logo_custom_text"), QStringLiteral(" x "));
    // The repository returns the blanks as stored. Trimming belongs to updateLogo on the way in,
    // and to the builder when it draws.
    EXPECT_EQ(repo.loadNow().customText, QStringLiteral(" x "));
}

// Mode written, text refused: the mode goes back, so the next start reads what the headers show.
TEST(LogoPreferencesTest, AFailedWritePutsBackTheKeysThisSaveWrote) {
    test::RecordingPreferenceStore store;
    const LogoConfiguration before{LogoMode::customText, QStringLiteral("OLD"), std::nullopt};
    auto repo = repositoryOver(store);
    repo.saveNow(before);
    // One round for each of the three writes of a save: the mode, the removal of the text and the
    // path. With 2, for example, the mode already says customSvg when the text is refused, and
    // must go back to customText. Each round starts from what the one before it restored.
    for (int failing : {1, 2, 3}) {
        store.writes.clear();
        store.failWriteNumber = failing;
        EXPECT_THROW(repo.saveNow({LogoMode::customSvg, std::nullopt, QStringLiteral("/x.svg")}),
                     std::exception)
            << failing;
        // Failing is switched off before anything is read, and the load goes through a fresh
        // repository, so the comparison is with the keys and not with something the saving one
        // remembers.
        store.failWriteNumber = 0;
        EXPECT_EQ(repositoryOver(store).loadNow(), before) << "write " << failing << " failed";
    }
}

// A file of each kind the custom image check meets, and what saving it answers.
TEST(BrandingNotifierTest, UpdateLogoRefusesInvalidChoicesWithTheirMessage) {
    SettingsTestBed bed;
    const QString svg = bed.file(QStringLiteral("logo.svg"), test::kTinySvg);
    // The same picture under an upper-case name: the ending is compared without regard to case.
    const QString upper = bed.file(QStringLiteral("LOGO.SVG"), test::kTinySvg);
    const QString link = bed.files.filePath(QStringLiteral("link.svg"));
    QFile::link(svg, link);
    // A valid picture whose name ends in .png. It is refused for its name, so good content does
    // not make up for a wrong ending.
    const QString png = bed.file(QStringLiteral("logo.svg.png"), test::kTinySvg);
    const QString text = bed.file(QStringLiteral("notes.svg"), "just some words, no picture");
    QByteArray big = test::kTinySvg;
    // Two MiB of blanks after the closing tag keep the XML well formed, which leaves the size as
    // the sole reason to refuse it. The few bytes of the picture on top vanish in rounding, hence
    // "2.0 MiB" in the message.
    big.append(QByteArray(2 * 1024 * 1024, ' '));
    const QString large = bed.file(QStringLiteral("large.svg"), big);
    const QString folder = bed.files.filePath(QStringLiteral("folder.svg"));
    QDir().mkpath(folder);
    const QString fifo = bed.files.filePath(QStringLiteral("fifo.svg"));
    // Opening a FIFO for reading waits until a writer opens it, and none ever does here. The
    // validator therefore has to learn the kind of the file before it opens it.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    const QString device = bed.files.filePath(QStringLiteral("device.svg"));
    // A link to /dev/null gives a character device under an .svg name without the rights needed to
    // create a device node. The link is followed, so the message names the device.
    QFile::link(QStringLiteral("/dev/null"), device);

    struct Row {
        LogoMode mode;
        std::optional<QString> text;
        std::optional<QString> path;
        std::optional<QString> error;  // none: stored
    };
    // Ten characters are the longest text accepted; the row with eleven is refused. A path of
    // nullopt and an empty QString get the same answer. The XML message ends at "column 1: "
    // because the parser's own wording comes after it.
    const Row rows[] = {
        {LogoMode::customText, QStringLiteral("0123456789"), std::nullopt, std::nullopt},
        {LogoMode::customText, QStringLiteral("0123456789A"), std::nullopt,
         QStringLiteral("Custom text exceeds the maximum length.")},
        {LogoMode::customText, QStringLiteral("   "), std::nullopt,
         QStringLiteral("Custom text cannot be empty.")},
        {LogoMode::customSvg, std::nullopt, std::nullopt, QStringLiteral("SVG file path cannot be empty.")},
        {LogoMode::customSvg, std::nullopt, QString(), QStringLiteral("SVG file path cannot be empty.")},
        {LogoMode::customSvg, std::nullopt, svg, std::nullopt},
        {LogoMode::customSvg, std::nullopt, upper, std::nullopt},
        {LogoMode::customSvg, std::nullopt, link, std::nullopt},
        {LogoMode::customSvg, std::nullopt, png, QStringLiteral("File must be an SVG.")},
        {LogoMode::customSvg, std::nullopt, bed.files.filePath(QStringLiteral("gone.svg")),
         QStringLiteral("SVG file does not exist.")},
        {LogoMode::customSvg, std::nullopt, folder,
         QStringLiteral("SVG file cannot be read: it is a folder, not a regular file.")},
        {LogoMode::customSvg, std::nullopt, fifo,
         QStringLiteral("SVG file cannot be read: it is a named pipe (FIFO), not a regular file.")},
        {LogoMode::customSvg, std::nullopt, device,
         QStringLiteral("SVG file cannot be read: it is a character device, not a regular file.")},
        {LogoMode::customSvg, std::nullopt, large,
         QStringLiteral("SVG file is too large (2.0 MiB): a logo file may be at most 1 MiB.")},
        {LogoMode::customSvg, std::nullopt, text,
         QStringLiteral("SVG file cannot be read: XML error at line 1, column 1: ")},
    };
    auto& branding = bed.container.read(brandingProvider);
    ASSERT_TRUE(branding.state().value);
    for (const Row& row : rows) {
        // Read again in each round, because the accepted rows change the configuration that a
        // later refusal has to leave alone.
        const LogoConfiguration before = branding.state().value->configuration;
        const bool ok = test::await(branding.updateLogo(row.path, row.text, row.mode));
        const QString what = row.path.value_or(row.text.value_or(QStringLiteral("(none)")));
        EXPECT_EQ(ok, !row.error) << what.toStdString();
        ASSERT_TRUE(branding.state().value);
        // The reader's own words follow a message's fixed start.
        const auto& message = branding.state().value->errorMessage;
        // Checked for accepted rows too: a save that succeeds must clear the message left by a
        // refusal before it.
        EXPECT_EQ(message.has_value(), row.error.has_value()) << what.toStdString();
        if (message && row.error) {
            EXPECT_TRUE(message->startsWith(*row.error)) << message->toStdString();
        }
        // A refusal has to leave the saving flag down as well. Were it to stay up, later updates
        // would be turned away as if a save were still running.
        EXPECT_FALSE(branding.state().value->isSaving);
        if (row.error) {
            EXPECT_EQ(branding.state().value->configuration, before) << what.toStdString();
        }
    }
}

TEST(BrandingNotifierTest, HideKeepsTheTrimmedTextAndThePath) {
    SettingsTestBed bed;
    const QString svg = bed.file(QStringLiteral("logo.svg"), test::kTinySvg);
    auto& branding = bed.container.read(brandingProvider);
    // Hiding the logo uses neither the text nor the path, yet both are stored. The text loses its
    // outer blanks first, as it would in custom text mode.
    ASSERT_TRUE(test::await(branding.updateLogo(svg, QStringLiteral("  ACME "), LogoMode::hide)));
    const LogoConfiguration expected{LogoMode::hide, QStringLiteral("ACME"), svg};
    EXPECT_EQ(branding.state().value->configuration, expected);
    // Reads the store behind the container, so the keys are checked apart from the notifier's own
    // state.
    EXPECT_EQ(repositoryOver(*bed.prefs).loadNow(), expected);
}

// Saves that take a while, as a slow store would.
class SlowLogoRepository final : public LogoPreferencesRepository {
public:
    // Counted on entry, before the wait, so a second save that slipped through would show even
    // while the first is still running.
    int saves = 0;
    QCoro::Task<LogoConfiguration> load() override { co_return LogoConfiguration{}; }
    QCoro::Task<> save(LogoConfiguration) override {
        ++saves;
        // Suspends long enough for the test to call updateLogo again while the first save is under
        // way.
        co_await delay(50);
    }
};

TEST(BrandingNotifierTest, ASecondUpdateWhileSavingReturnsFalseAtOnce) {
    SlowLogoRepository repo;
    LogoFileValidator validator;
    // Built by hand on the slow repository, without a container. The repository and the validator
    // are declared before it and so are destroyed after it.
    BrandingNotifier branding(repo, validator);
    // The task runs up to its first real wait within this call, so isSaving is already true on the
    // next line. It is kept and not awaited yet, which leaves the first save open for the second
    // update to meet.
    auto first = branding.updateLogo(std::nullopt, QStringLiteral("ONE"), LogoMode::customText);
    ASSERT_TRUE(branding.state().value->isSaving);
    EXPECT_FALSE(test::await(branding.updateLogo(std::nullopt, QStringLiteral("TWO"), LogoMode::customText)));
    EXPECT_TRUE(test::await(std::move(first)));
    // The refused update must not be queued either: one save reached the repository, and the text
    // is still the one from the first call.
    EXPECT_EQ(repo.saves, 1);
    EXPECT_EQ(branding.state().value->configuration.customText, QStringLiteral("ONE"));
}

TEST(BrandingNotifierTest, AFailedSaveKeepsTheOldChoiceAndTellsWhy) {
    SettingsTestBed bed;
    auto& branding = bed.container.read(brandingProvider);
    ASSERT_TRUE(test::await(branding.updateLogo(std::nullopt, QStringLiteral("OLD"), LogoMode::customText)));
    bed.prefs->writes.clear();
    // The second write of a save is the text. By then the mode "hide" has been written, so this
    // failure needs the stored mode put back as well as the state left alone.
    bed.prefs->failWriteNumber = 2;
    // Made before the failing update, so it would redraw if the notifier published the new choice
    // before the save had succeeded.
    LogoWidget header(bed.container);
    EXPECT_FALSE(test::await(branding.updateLogo(std::nullopt, QStringLiteral("NEW"), LogoMode::hide)));
    EXPECT_EQ(branding.state().value->errorMessage, QStringLiteral("Unable to save the logo configuration."));
    EXPECT_EQ(branding.state().value->configuration.customText, QStringLiteral("OLD"));
    EXPECT_EQ(header.shown().mode, LogoMode::customText);
    bed.prefs->failWriteNumber = 0;
    EXPECT_EQ(repositoryOver(*bed.prefs).loadNow(), header.shown()) << "the next start shows the same logo";
}

class FailingLogoRepository final : public LogoPreferencesRepository {
public:
    QCoro::Task<LogoConfiguration> load() override {
        throw std::runtime_error("store unreadable");
        // Never reached, but it makes this function a coroutine. Its exception is then kept in the
        // task and thrown where the task is awaited, not out of the call to load() itself.
        co_return LogoConfiguration{};
    }
    QCoro::Task<> save(LogoConfiguration) override { co_return; }
};

TEST(BrandingNotifierTest, AFailedLoadHoldsTheErrorAndHeadersShowTheDefault) {
    SettingsTestBed bed;
    // Replaced before the header and the notifier are created, so the failing load is the one they
    // start with.
    bed.container.overrideWith(
        logoPreferencesRepositoryProvider,
        std::unique_ptr<LogoPreferencesRepository>(std::make_unique<FailingLogoRepository>()));
    LogoWidget header(bed.container);
    auto& branding = bed.container.read(brandingProvider);
    // A failed load leaves an error and no value at all. Code that reads the configuration must
    // check for the value first; the header does so by falling back to a default
    // LogoConfiguration.
    EXPECT_FALSE(branding.state().value);
    ASSERT_TRUE(branding.state().error);
    EXPECT_TRUE(branding.state().error->contains(QStringLiteral("store unreadable")));
    EXPECT_EQ(header.shown(), LogoConfiguration{});
    // This repository's save would succeed, so the refusal comes from the notifier: without a
    // loaded choice it takes no update.
    EXPECT_FALSE(test::await(branding.updateLogo(std::nullopt, QStringLiteral("X"), LogoMode::customText)));
}

// Walks the layout, not the child list, so the names come in the order the pieces are shown.
// Spacer items have no widget and are skipped, widgets without a name give empty strings, and a
// logo without a layout gives an empty list.
QStringList pieceNames(QWidget* logo) {
    QStringList names;
    auto* row = logo->layout();
    for (int i = 0; row && i < row->count(); ++i) {
        if (QWidget* w = row->itemAt(i)->widget()) names << w->objectName();
    }
    return names;
}

// The words are taken from the accessible name of the message widget. An empty result means that
// the logo holds no such widget.
QString placeholderText(QWidget* logo) {
    auto* message = logo->findChild<QWidget*>(QStringLiteral("svgErrorMessage"));
    return message ? message->accessibleName() : QString();
}

TEST(LogoBuilderTest, EachModeBuildsItsPiecesInOrder) {
    SettingsTestBed bed;
    const QString notSvg = bed.file(QStringLiteral("words.svg"), "words");
    const QString product = QStringLiteral("logoProductImage");
    const QString divider = QStringLiteral("logoDivider");
    struct Row {
        LogoMode mode;
        std::optional<QString> text;
        std::optional<QString> path;
        QStringList pieces;
        QString shownText;  // of the custom text, or of the placeholder
    };
    // The default row passes a text and a path to show that they are ignored, and hide leaves the
    // product image without a divider. Blank text is replaced by "Custom Text", while "<b>A</b>"
    // must appear letter for letter and not as bold markup. A custom SVG without a usable file
    // keeps its place in the row with a placeholder.
    const Row rows[] = {
        {LogoMode::defaultLogo,
         QStringLiteral("T"),
         QStringLiteral("/p.svg"),
         {QStringLiteral("logoMakerImage"), divider, product},
         {}},
        {LogoMode::hide, QStringLiteral("T"), std::nullopt, {product}, {}},
        {LogoMode::customText,
         QStringLiteral("  ACME "),
         std::nullopt,
         {QStringLiteral("logoCustomText"), divider, product},
         QStringLiteral("ACME")},
        {LogoMode::customText,
         QStringLiteral("   "),
         std::nullopt,
         {QStringLiteral("logoCustomText"), divider, product},
         QStringLiteral("Custom Text")},
        {LogoMode::customText,
         QStringLiteral("<b>A</b>"),
         std::nullopt,
         {QStringLiteral("logoCustomText"), divider, product},
         QStringLiteral("<b>A</b>")},
        {LogoMode::customSvg,
         std::nullopt,
         std::nullopt,
         {QStringLiteral("svgErrorPlaceholder"), divider, product},
         QStringLiteral("No Custom SVG")},
        {LogoMode::customSvg,
         std::nullopt,
         notSvg,
         {QStringLiteral("svgErrorPlaceholder"), divider, product},
         QStringLiteral("SVG Unreadable")},
        {LogoMode::customSvg,
         std::nullopt,
         bed.file(QStringLiteral("ok.svg"), test::kTinySvg),
         {QStringLiteral("logoCustomSvg"), divider, product},
         {}},
    };
    for (const Row& row : rows) {
        std::unique_ptr<QWidget> logo(LogoBuilder::buildLogo(row.mode, row.text, row.path));
        QStringList pieces = pieceNames(logo.get());
        pieces.removeAll(QString());  // the stretch's spacer has no widget; gaps have no name
        EXPECT_EQ(pieces, row.pieces) << valueName(row.mode).toStdString();
        // Rows without a text view skip this check. One that lacks its text piece has already
        // failed the comparison of names above.
        if (auto* text = logo->findChild<LogoTextView*>()) EXPECT_EQ(text->text(), row.shownText);
        if (row.pieces.first() == QStringLiteral("svgErrorPlaceholder"))
            EXPECT_EQ(placeholderText(logo.get()), row.shownText);
    }
}

// What the dialog says about a picked file and what the preview shows instead of it: each cause in
// its own words, the limit named for a file over it, and a usable file taken whatever its size
// attributes.
TEST(LogoMessagesTest, EachFileProblemNamesItsOwnCauseAndAUsableFileIsDrawn) {
    SettingsTestBed bed;
    QByteArray justOver = test::kTinySvg;
    // Pads the picture to exactly kMaxBytes + 1. Its message says 1.1 MiB and not the rounded 1.0,
    // which would seem to be within the limit it names.
    justOver.append(QByteArray(LogoFileValidator::kMaxBytes + 1 - justOver.size(), ' '));
    struct Row {
        const char* what;
        QByteArray bytes;
        QString message;      // start of it; empty: usable
        QString placeholder;  // the preview's words; empty: the picture is drawn
    };
    const Row rows[] = {
        {"valid", test::kTinySvg, {}, {}},
        {"valid with a viewBox only",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 40 10\"><circle cx=\"5\" cy=\"5\" "
         "r=\"4\"/></svg>",
         {},
         {}},
        {"valid with sizes in percent and no viewBox",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"100%\" height=\"100%\"><rect x=\"1\" y=\"1\" "
         "width=\"8\" height=\"4\"/></svg>",
         {},
         {}},
        {"one byte over the limit", justOver,
         QStringLiteral("SVG file is too large (1.1 MiB): a logo file may be at most 1 MiB."),
         QStringLiteral("SVG Over 1 MiB")},
        {"an element never closed",
         "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"20\" height=\"10\">\n<g>\n<rect width=\"2\" "
         "height=\"2\"/>\n</svg>\n",
         QStringLiteral("SVG file cannot be read: XML error at line 4, column "),
         QStringLiteral("SVG Unreadable")},
        {"another document", "<html><body>logo</body></html>",
         QStringLiteral("SVG file cannot be read: its top element is <html>, not <svg>."),
         QStringLiteral("SVG Unreadable")},
        {"empty", "  \n", QStringLiteral("SVG file cannot be read: the file is empty."),
         QStringLiteral("SVG Unreadable")},
    };
    auto& branding = bed.container.read(brandingProvider);
    int number = 0;
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a path of its own, so nothing remembered for one file can answer for
        // another.
        const QString path = bed.file(QStringLiteral("logo%1.svg").arg(++number), row.bytes);
        branding.reviewSvgFile(path);
        // A reference into the notifier's current state, so it is used up before updateLogo below
        // can replace that state.
        const auto& message = branding.state().value->errorMessage;
        if (row.message.isEmpty()) {
            // The streamed part is evaluated when the check fails, which is when there is a
            // message; an empty optional is not dereferenced here.
            EXPECT_FALSE(message) << message->toStdString();
        } else {
            ASSERT_TRUE(message);
            EXPECT_TRUE(message->startsWith(row.message)) << message->toStdString();
            EXPECT_FALSE(message->contains(QStringLiteral("must be an SVG"))) << message->toStdString();
        }
        std::unique_ptr<QWidget> logo(LogoBuilder::buildCustomSvg(path));
        if (row.placeholder.isEmpty()) {
            EXPECT_NE(dynamic_cast<LogoSvgView*>(logo.get()), nullptr);
        } else {
            EXPECT_EQ(placeholderText(logo.get()), row.placeholder);
        }
        // Saving it answers the same message.
        const bool saved = test::await(branding.updateLogo(path, std::nullopt, LogoMode::customSvg));
        EXPECT_EQ(saved, row.message.isEmpty());
    }
}

// A logo file found good when it was picked, then swapped for a FIFO before OK: the save is refused
// at once naming what the file is now, not as one that does not exist, and a header drawing it (as
// at the next start) names what stands there instead. Nothing waits on the FIFO.
TEST(BrandingNotifierTest, ALogoSwappedForAFifoAfterItWasPickedIsRefusedNamingItsKind) {
    SettingsTestBed bed;
    const QString picked = bed.file(QStringLiteral("picked.svg"), test::kTinySvg);
    auto& branding = bed.container.read(brandingProvider);
    // Judging the file now also gives the notifier and the builder a good result for this path,
    // which the later calls must not reuse once something else stands there.
    branding.reviewSvgFile(picked);
    ASSERT_TRUE(branding.state().value);
    EXPECT_FALSE(branding.state().value->errorMessage);
    std::unique_ptr<QWidget> drawn(LogoBuilder::buildCustomSvg(picked));
    EXPECT_NE(dynamic_cast<LogoSvgView*>(drawn.get()), nullptr);

    ASSERT_TRUE(QFile::remove(picked));
    ASSERT_EQ(::mkfifo(QFile::encodeName(picked).constData(), 0600), 0);
    // Set up before the save and the header below, because one attempt to open the FIFO for
    // reading would otherwise hang the test.
    const test::FifoWatchdog watchdog({picked}, "the logo");
    EXPECT_FALSE(test::await(branding.updateLogo(picked, std::nullopt, LogoMode::customSvg)));
    EXPECT_EQ(branding.state().value->errorMessage,
              QStringLiteral("SVG file cannot be read: it is a named pipe (FIFO), not a regular file."));
    // The same path was drawn as a picture a moment ago. The placeholder shows that the earlier
    // parse is not served for it any more.
    std::unique_ptr<QWidget> header(LogoBuilder::buildCustomSvg(picked));
    EXPECT_EQ(placeholderText(header.get()), QStringLiteral("SVG Is a Named Pipe (FIFO)"));
}

// A stored logo path where something other than a file now stands: every header names what it is
// in place of the picture, and the log says so once, however many headers draw it.
TEST(LogoBuilderTest, AStoredLogoThatIsNoRegularFileShowsItsKindAndIsLoggedOnce) {
    SettingsTestBed bed;
    const struct {
        const char* name;
        QString placeholder;
        QString reason;
    } cases[] = {
        {"fifo.svg", "SVG Is a Named Pipe (FIFO)", "it is a named pipe (FIFO), not a regular file"},
        {"folder.svg", "SVG Is a Folder", "it is a folder, not a regular file"},
        {"loop.svg", "SVG Is a Symbolic-Link Loop", "it is a symbolic-link loop, not a regular file"},
    };
    const QDir files(bed.files.path());
    ASSERT_EQ(::mkfifo(QFile::encodeName(files.filePath("fifo.svg")).constData(), 0600), 0);
    ASSERT_TRUE(files.mkdir("folder.svg"));
    // A relative target is resolved in the link's own folder, so this link points at itself and
    // following it ends in an error, not in a file.
    ASSERT_EQ(::symlink("loop.svg", QFile::encodeName(files.filePath("loop.svg")).constData()), 0);
    const test::FifoWatchdog watchdog({files.filePath("fifo.svg")}, "the headers");
    test::LogCapture log;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = files.filePath(QString::fromLatin1(c.name));
        // Building three logos for one path stands for three headers; together they may add a
        // single warning to the log.
        for (int header = 0; header < 3; ++header) {
            std::unique_ptr<QWidget> logo(LogoBuilder::buildLogo(LogoMode::customSvg, std::nullopt, path));
            EXPECT_EQ(placeholderText(logo.get()), c.placeholder);
        }
        const auto warnings = log.withMessage(QStringLiteral("The logo file is not shown: ") + c.reason);
        ASSERT_EQ(warnings.size(), 1u);
        EXPECT_EQ(warnings[0].level, LogLevel::warning);
        EXPECT_EQ(warnings[0].value("path"), QVariant(path));
    }
}

// Every header and every preview keystroke takes the picture parsed once for this version of the file.
TEST(LogoBuilderTest, ACustomSvgIsParsedOncePerVersionOfTheFile) {
    SettingsTestBed bed;
    const QString path = bed.file(QStringLiteral("shared.svg"), test::kTinySvg);
    // The count is shared by the whole process and other tests add to it, so the checks compare
    // differences from here and not absolute numbers.
    const int before = LogoFileValidator::parseCount();
    std::vector<std::unique_ptr<QWidget>> logos;
    for (int i = 0; i < 5; ++i) logos.emplace_back(LogoBuilder::buildCustomSvg(path));
    // A separate validator object takes the parsed result too. Five logos and this check together
    // add one parse.
    EXPECT_TRUE(LogoFileValidator().check(path) == LogoFileCheck::ok);
    EXPECT_EQ(LogoFileValidator::parseCount(), before + 1);
    auto* first = dynamic_cast<LogoSvgView*>(logos[0].get());
    auto* last = dynamic_cast<LogoSvgView*>(logos[4].get());
    ASSERT_TRUE(first && last);
    // Sharing goes as far as the renderer: both views draw from the same object, not from equal
    // copies.
    EXPECT_EQ(first->renderer(), last->renderer());

    // A new version of the file (another size) is parsed again.
    QByteArray changed = test::kTinySvg;
    // "blue" is one letter longer than "red", so the file's size changes even when both writes
    // fall within the same tick of the file clock.
    changed.replace("red", "blue");
    bed.file(QStringLiteral("shared.svg"), changed);
    logos.emplace_back(LogoBuilder::buildCustomSvg(path));
    EXPECT_EQ(LogoFileValidator::parseCount(), before + 2);
}

TEST(LogoBuilderTest, EveryHeaderRedrawsWhenTheChoiceIsSaved) {
    SettingsTestBed bed;
    QWidget host;
    host.resize(1188, 720);
    auto* a = new LogoWidget(bed.container, &host);
    auto* b = new LogoWidget(bed.container, &host);
    // Places the header with its right and bottom edges 12 pixels inside the host, as a window
    // would by hand. The other header stays where it was created.
    a->setGeometry(1188 - 12 - a->sizeHint().width(), 720 - 12 - a->sizeHint().height(),
                   a->sizeHint().width(), a->sizeHint().height());
    host.show();
    test::settle();
    // Kept from before the update. The new logo has another width, so holding this corner means
    // that the left edge has to move.
    const QPoint corner = a->geometry().bottomRight();
    ASSERT_TRUE(test::await(bed.container.read(brandingProvider)
                                .updateLogo(std::nullopt, QStringLiteral("ACME"), LogoMode::customText)));
    for (LogoWidget* header : {a, b}) {
        auto* text = header->findChild<LogoTextView*>();
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(text->text(), QStringLiteral("ACME"));
        test::settle();
        EXPECT_TRUE(text->isVisible());
        // Guards against a text view that exists and counts as visible but was never given room by
        // the layout.
        EXPECT_GT(text->width(), 40);
    }
    EXPECT_EQ(a->geometry().bottomRight(), corner) << "a header placed by hand keeps its corner";
    EXPECT_EQ(a->size(), a->sizeHint());
}

}  // namespace
}  // namespace zv
