/*
 * Builds the picker configurations and shows the dialog as a route on the root navigator. The
 * public show calls differ in the configuration they make, and all end in one coroutine that
 * pushes the dialog, waits for its route to close and turns the popped value into a path. An
 * invalid QVariant stands for closing without a choice and comes out as an empty optional.
 */
#include "features/file_picker/presentation/file_picker_dialog_factory.h"

#include <QPointer>
#include <QWidget>

#include "features/file_picker/presentation/widgets/unified_file_picker_dialog.h"
#include "presentation/navigation/root_navigator.h"

namespace zv {

// Sets no extension list, so the dialog has no extension info to show in this mode.
FilePickerDialogConfig FilePickerDialogFactory::directoryPickerConfig(
    std::optional<QString> initialDirectory) {
    FilePickerDialogConfig c;
    c.mode = FilePickerMode::selectDirectory;
    c.title = QStringLiteral("Save Directory");
    c.initialDirectory = std::move(initialDirectory);
    c.width = 650;
    c.height = 400;
    return c;
}

FilePickerDialogConfig FilePickerDialogFactory::filePickerConfig(std::optional<QStringList> allowedExtensions,
                                                                 QString title,
                                                                 std::optional<QString> initialDirectory) {
    FilePickerDialogConfig c;
    c.mode = FilePickerMode::selectFile;
    c.title = std::move(title);
    c.initialDirectory = std::move(initialDirectory);
    c.allowedExtensions = std::move(allowedExtensions);
    c.width = 650;
    c.height = 400;
    return c;
}

// The default file name is set for this mode alone, and the dialog is 450 high where the other two
// are 400.
FilePickerDialogConfig FilePickerDialogFactory::saveFilePickerConfig(
    std::optional<QStringList> allowedExtensions, std::optional<QString> initialDirectory,
    std::optional<QString> defaultFileName) {
    FilePickerDialogConfig c;
    c.mode = FilePickerMode::saveFile;
    c.title = QStringLiteral("Download Firmware");
    c.initialDirectory = std::move(initialDirectory);
    c.allowedExtensions = std::move(allowedExtensions);
    c.defaultFileName = std::move(defaultFileName);
    c.width = 650;
    c.height = 450;
    return c;
}

// Not a coroutine itself: it hands on the task from show(), which takes the configuration by
// value, so no argument of this call has to outlive it.
QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showDirectoryPicker(
    ProviderContainer& container, QWidget* context, std::optional<QString> initialDirectory) {
    return show(container, context, directoryPickerConfig(std::move(initialDirectory)));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showFilePicker(
    ProviderContainer& container, QWidget* context, std::optional<QStringList> allowedExtensions,
    QString title, std::optional<QString> initialDirectory, bool /*useNativeDialog*/) {
    return show(
        container, context,
        filePickerConfig(std::move(allowedExtensions), std::move(title), std::move(initialDirectory)));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showJsonFilePicker(
    ProviderContainer& container, QWidget* context, std::optional<QString> initialDirectory) {
    // Written in lower case and without the dot, the form the browser's extension filter compares
    // with, so "A.JSON" passes too.
    return showFilePicker(container, context, QStringList{QStringLiteral("json")},
                          QStringLiteral("Select JSON File"), std::move(initialDirectory));
}

// Yields only the chosen path; no file is written here.
QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showSaveFilePicker(
    ProviderContainer& container, QWidget* context, std::optional<QStringList> allowedExtensions,
    std::optional<QString> initialDirectory, std::optional<QString> defaultFileName) {
    return show(container, context,
                saveFilePickerConfig(std::move(allowedExtensions), std::move(initialDirectory),
                                     std::move(defaultFileName)));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::show(ProviderContainer& container,
                                                                  QWidget* context,
                                                                  FilePickerDialogConfig config) {
    RootNavigator* navigator = RootNavigator::of(context);
    // Without a navigator there is nowhere to show the dialog; the caller sees the same empty
    // result as for a cancelled one.
    if (!navigator) co_return std::nullopt;
    auto* dialog = new UnifiedFilePickerDialog(container, std::move(config));
    // A press outside closes like the close button: no result.
    RouteOptions options;
    options.dismissOnPressOutside = true;
    auto closed = navigator->push(dialog, options);
    // Looked up after the push, which is what puts the dialog on a route. The QPointer turns null
    // if the route is destroyed, so the handler below can test it.
    QPointer<NavigatorRoute> route = NavigatorRoute::of(dialog);
    // The dialog is also the connection's context object, so the handler goes away with it and the
    // captured pointer stays valid whenever it runs.
    QObject::connect(dialog, &UnifiedFilePickerDialog::finished, dialog, [dialog, route] {
        // The route may already be closed, for example by a press outside, and must not be popped
        // a second time.
        if (!route || !route->isOpen()) return;
        const auto& chosen = dialog->result();
        // A chosen path makes a valid QVariant, even if the text is empty; the default-made one is
        // invalid and marks no choice. The check after the await relies on this difference.
        route->navigator()->pop(route, chosen ? QVariant(*chosen) : QVariant());
    });
    dialog->setFocus();

    // Ends also when the window goes away with the dialog in it.
    const QVariant result = co_await std::move(closed);
    if (!result.isValid()) co_return std::nullopt;
    co_return result.toString();
}

}  // namespace zv
