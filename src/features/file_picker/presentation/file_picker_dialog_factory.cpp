#include "features/file_picker/presentation/file_picker_dialog_factory.h"

#include <QPointer>
#include <QWidget>

#include "core/async/event_stream.h"

#include "features/file_picker/presentation/widgets/file_picker_overlay.h"
#include "features/file_picker/presentation/widgets/unified_file_picker_dialog.h"

namespace zv {

FilePickerDialogConfig FilePickerDialogFactory::directoryPickerConfig(std::optional<QString> initialDirectory) {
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

FilePickerDialogConfig FilePickerDialogFactory::saveFilePickerConfig(std::optional<QStringList> allowedExtensions,
                                                                     std::optional<QString> initialDirectory,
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

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showDirectoryPicker(ProviderContainer& container,
                                                                                QWidget* context,
                                                                                std::optional<QString> initialDirectory) {
    return show(container, context, directoryPickerConfig(std::move(initialDirectory)));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showFilePicker(ProviderContainer& container,
                                                                           QWidget* context,
                                                                           std::optional<QStringList> allowedExtensions,
                                                                           QString title,
                                                                           std::optional<QString> initialDirectory,
                                                                           bool /*useNativeDialog*/) {
    return show(container, context,
                filePickerConfig(std::move(allowedExtensions), std::move(title), std::move(initialDirectory)));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showJsonFilePicker(ProviderContainer& container,
                                                                               QWidget* context,
                                                                               std::optional<QString> initialDirectory) {
    return showFilePicker(container, context, QStringList{QStringLiteral("json")}, QStringLiteral("Select JSON File"),
                          std::move(initialDirectory));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::showSaveFilePicker(
    ProviderContainer& container, QWidget* context, std::optional<QStringList> allowedExtensions,
    std::optional<QString> initialDirectory, std::optional<QString> defaultFileName) {
    return show(container, context,
                saveFilePickerConfig(std::move(allowedExtensions), std::move(initialDirectory),
                                     std::move(defaultFileName)));
}

QCoro::Task<std::optional<QString>> FilePickerDialogFactory::show(ProviderContainer& container, QWidget* context,
                                                                  FilePickerDialogConfig config) {
    QWidget* host = context ? context->window() : nullptr;
    QPointer<FilePickerOverlay> overlay = new FilePickerOverlay(host);
    QPointer<UnifiedFilePickerDialog> dialog = new UnifiedFilePickerDialog(container, std::move(config));
    overlay->setPanel(dialog);
    QObject::connect(overlay, &FilePickerOverlay::dismissRequested, dialog, [dialog] {
        // A press outside closes like the close button: no result.
        if (dialog) dialog->dismiss();
    });
    // The dialog's end is handed over through a stream rather than awaited as a signal, so the
    // wait also ends when the window goes away with the dialog in it.
    EventStream<bool> done;
    auto outcome = std::make_shared<std::optional<QString>>();
    QObject::connect(dialog, &UnifiedFilePickerDialog::finished, [done, outcome, d = dialog.data()]() mutable {
        *outcome = d->result();
        done.add(true);
    });
    overlay->show();
    overlay->raise();
    dialog->setFocus();

    co_await done.next();
    if (overlay) overlay->deleteLater();
    co_return *outcome;
}

}  // namespace zv
