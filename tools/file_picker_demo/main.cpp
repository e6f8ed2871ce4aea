// Shows the file picker in its three modes, an error state and the selector field.
//   file_picker_demo                 interactive window with one button per mode
//   file_picker_demo --shots DIR     opens each mode in turn and saves DIR/<mode>.png
//   --theme NAME                     "Ocean Blue", "Dream Purple" or "Mountain Green"
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QListWidget>
#include <QMainWindow>
#include <QPushButton>
#include <QStackedWidget>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QVBoxLayout>

#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/di/provider_container.h"
#include "core/platform/display_check.h"
#include "features/file_picker/presentation/file_picker_dialog_factory.h"
#include "features/file_picker/presentation/widgets/file_selector_field.h"
#include "features/file_picker/presentation/widgets/unified_file_picker_dialog.h"
#include "presentation/theme/predefined_themes.h"
#include "presentation/theme/theme_provider.h"

using namespace zv;

namespace {

// Fills the folder the pickers show. mkpath also creates the root and its missing parents. The
// folders come first because QFile does not create them: "Profiles/default.json" needs "Profiles"
// to be there.
void makeSampleTree(const QString& root) {
    for (const char* d : {"Firmware", "Profiles", "Recordings", "Screenshots", ".config"})
        QDir().mkpath(root + "/" + d);
    for (const char* f : {"camera_profile.json", "lab_setup.json", "fw_2.1.0.bin", "notes.txt", "route.yaml",
                          "Profiles/default.json", "Firmware/uvc_1.4.img"}) {
        QFile file(root + "/" + f);
        // Each file holds an empty JSON object, whatever its extension. One that cannot be opened
        // is skipped.
        if (file.open(QIODevice::WriteOnly)) file.write("{}");
    }
}

// Waits for the dialog that opened over the window to finish its first listing.
QCoro::Task<UnifiedFilePickerDialog*> waitForDialog(QWidget* window) {
    // Polls up to 300 times with 10 ms between, so about three seconds, then gives up with a null
    // pointer. The callers then take no picture.
    for (int i = 0; i < 300; ++i) {
        // A closed dialog may still await its deletion: take the open one.
        for (auto* d : window->findChildren<UnifiedFilePickerDialog*>()) {
            // Page 0 of the stack counts as still loading. Any other page ends the wait, which
            // lets the error page be photographed as well as the list.
            if (!d->isFinished() && d->findChild<QStackedWidget*>()->currentIndex() != 0) co_return d;
        }
        co_await delay(10);
    }
    co_return nullptr;
}

// The pause lets layout and painting settle. grab() then renders the window together with its
// child widgets, and the suffix of the file name decides the image format.
QCoro::Task<> shoot(QWidget* window, const QString& file) {
    co_await delay(150);
    window->grab().save(file);
    qInfo("saved %s", qPrintable(file));
}

// Selects a row as a user would, by a click in the middle of it. The click goes to the viewport,
// which receives the list's mouse events and in whose coordinates visualItemRect answers. A name
// that is not listed is ignored.
void clickRow(UnifiedFilePickerDialog* d, const QString& name) {
    auto* list = d->findChild<QListWidget*>(QStringLiteral("filePickerList"));
    const auto items = list->findItems(name, Qt::MatchExactly);
    if (!items.isEmpty())
        QTest::mouseClick(list->viewport(), Qt::LeftButton, {}, list->visualItemRect(items.front()).center());
}

// Takes the pictures one after another: open a picker, wait for it, save, dismiss, then await its
// task, so that one picker has ended before the next opens. The strings are taken by value because
// the coroutine outlives the call that starts it.
QCoro::Task<> runShots(ProviderContainer& c, QWidget* window, QString root, QString dir) {
    QDir().mkpath(dir);
    {
        // The task starts running at once and is not awaited yet: the dialog must stay open while
        // it is photographed.
        auto pick = FilePickerDialogFactory::showDirectoryPicker(c, window, root);
        if (auto* d = co_await waitForDialog(window)) {
            const QString directoryShot = dir + QStringLiteral("/directory.png");
            co_await shoot(window, directoryShot);
            // Closes the picker without a choice, which lets the task awaited below complete.
            d->dismiss();
        }
        co_await std::move(pick);
    }
    {
        auto pick = FilePickerDialogFactory::showJsonFilePicker(c, window, root);
        if (auto* d = co_await waitForDialog(window)) {
            // Picks a file made by makeSampleTree, so that the picture shows a selected row.
            clickRow(d, QStringLiteral("lab_setup.json"));
            const QString fileShot = dir + QStringLiteral("/file.png");
            co_await shoot(window, fileShot);
            d->dismiss();
        }
        co_await std::move(pick);
    }
    {
        // The suggested name is not in the sample tree, which holds fw_2.1.0.bin, so no file of
        // that name exists yet.
        auto pick = FilePickerDialogFactory::showSaveFilePicker(c, window, QStringList{QStringLiteral("bin")},
                                                                root, QStringLiteral("fw_2.2.0.bin"));
        if (auto* d = co_await waitForDialog(window)) {
            const QString saveShot = dir + QStringLiteral("/save.png");
            co_await shoot(window, saveShot);
            d->dismiss();
        }
        co_await std::move(pick);
    }
    {
        // makeSampleTree creates no "missing" folder, so the listing fails and the dialog shows
        // its error state.
        auto pick =
            FilePickerDialogFactory::showDirectoryPicker(c, window, root + QStringLiteral("/missing"));
        if (auto* d = co_await waitForDialog(window)) {
            const QString errorShot = dir + QStringLiteral("/error.png");
            co_await shoot(window, errorShot);
            d->dismiss();
        }
        co_await std::move(pick);
    }
    // The pickers are closed by now, so this is the bare window with its buttons and the selector
    // field.
    const QString windowShot = dir + QStringLiteral("/window.png");
    co_await shoot(window, windowShot);
    // Ends exec() in main, and with it the program.
    QApplication::quit();
}

}  // namespace

// The order matters here: help first, then the display check, and only then QApplication, which
// needs a working display.
int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(
        QStringLiteral("The in-app file picker in its three modes, over a sample folder tree."));
    parser.addHelpOption();
    QCommandLineOption shots(QStringLiteral("shots"), QStringLiteral("Save screenshots into <dir> and quit."),
                             QStringLiteral("dir"));
    QCommandLineOption theme(QStringLiteral("theme"), QStringLiteral("Theme name."), QStringLiteral("name"));
    parser.addOption(shots);
    parser.addOption(theme);
    // --help is answered before the window system starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--help-all") == 0 ||
            std::strcmp(argv[i], "-h") == 0) {
            // A QCoreApplication needs no window system, yet gives the parser the application
            // object it works with.
            QCoreApplication help(argc, argv);
            parser.process(help);  // prints the switches and ends the program
        }
    }
    // QApplication aborts the process when it cannot reach a display, so the reason is printed
    // beforehand and the program ends with 1.
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "file_picker_demo: %s\n", qPrintable(noDisplay));
        return 1;
    }
    QApplication app(argc, argv);
    // QApplication has taken its own switches, such as -platform, out of the arguments by now, so
    // the parser does not meet them as unknown.
    parser.process(app);

    // Declared before the window, so it is destroyed after it: the button handlers and the
    // selector field are given this container.
    ProviderContainer container;
    auto& themes = container.read(themeNotifierProvider);
    if (parser.isSet(theme)) {
        themes.changeTheme(PredefinedThemes::byName(parser.value(theme)));
    }

    // The folder and its contents are removed when main returns, including the sample files.
    QTemporaryDir sample;
    const QString root = sample.path() + QStringLiteral("/camera_data");
    makeSampleTree(root);

    QMainWindow window;
    window.setWindowTitle(QStringLiteral("File picker demo"));
    themes.themeData().applyTo(&window);
    auto* central = new QWidget(&window);
    auto* column = new QVBoxLayout(central);
    column->setContentsMargins(40, 40, 40, 40);
    column->setSpacing(14);
    auto* result = new QLabel(QStringLiteral("Pick something."), central);
    // File names may hold characters that look like markup; as plain text they are shown
    // literally.
    result->setTextFormat(Qt::PlainText);
    result->setStyleSheet(QStringLiteral("color: white; font-size: 15px;"));
    // Adds one button that opens a picker. The click handler copies open and the label pointer,
    // since the parameters of this call are gone when the click comes. The callables passed below
    // refer to locals of main, which last until exec() returns.
    auto show = [&](const QString& label, std::function<QCoro::Task<std::optional<QString>>()> open) {
        auto* b = new QPushButton(label, central);
        b->setFixedSize(260, 42);
        column->addWidget(b);
        QObject::connect(b, &QPushButton::clicked, b, [open, result] {
            // Parameters again instead of captures, so that the coroutine frame owns the callable
            // while the picker is open. The QPointer turns null if the label is destroyed
            // meanwhile, and the result is then dropped.
            [](auto open, QPointer<QLabel> out) -> QCoro::Task<> {
                // An empty optional means that the picker was closed without a choice.
                const auto picked = co_await open();
                if (out)
                    out->setText(picked ? QStringLiteral("Chosen: ") + *picked
                                        : QStringLiteral("Closed without a choice"));
            }(open, result);
        });
    };
    show(QStringLiteral("Choose folder"),
         [&] { return FilePickerDialogFactory::showDirectoryPicker(container, &window, root); });
    show(QStringLiteral("Open JSON file"),
         [&] { return FilePickerDialogFactory::showJsonFilePicker(container, &window, root); });
    show(QStringLiteral("Save firmware"), [&] {
        return FilePickerDialogFactory::showSaveFilePicker(
            container, &window, QStringList{QStringLiteral("bin")}, root, QStringLiteral("fw_2.2.0.bin"));
    });
    FileSelectorFieldParams fieldParams;
    fieldParams.colors = themes.currentTheme();
    fieldParams.allowedExtensions = {QStringLiteral("yaml"), QStringLiteral("yml")};
    fieldParams.dialogTitle = QStringLiteral("Select Custom Route Config (.yaml)");
    fieldParams.value = root + QStringLiteral("/route.yaml");
    // An empty value stands for a cleared field and is shown as "(cleared)".
    fieldParams.onChanged = [result](std::optional<QString> v) {
        result->setText(QStringLiteral("Field: ") + v.value_or(QStringLiteral("(cleared)")));
    };
    column->addWidget(new FileSelectorField(container, fieldParams, central));
    column->addWidget(result);
    column->addStretch(1);
    window.setCentralWidget(central);
    window.resize(1188, 720);
    window.show();

    if (parser.isSet(shots)) {
        // Gives the window 300 ms to appear before the first picker opens. The references stay
        // valid because main remains in exec() until runShots quits it, and the coroutine runs on
        // after its task object is dropped.
        QTimer::singleShot(300, &window, [&] { runShots(container, &window, root, parser.value(shots)); });
    }
    return app.exec();
}
