#pragma once

#include <optional>

#include <QString>
#include <QStringList>

#include <qcoro/qcorotask.h>

#include "features/file_picker/domain/entities/file_picker_dialog_config.h"

class QWidget;

namespace zv {

class ProviderContainer;

// Opens the in-app picker as a route of the caller's navigator and completes with the chosen path,
// or with nothing when the dialog is closed (close button, Escape or a press outside it). The view
// context is the provider container plus a widget in the window the picker opens over.
class FilePickerDialogFactory {
public:
    static QCoro::Task<std::optional<QString>> showDirectoryPicker(
        ProviderContainer& container, QWidget* context,
        std::optional<QString> initialDirectory = std::nullopt);

    // useNativeDialog is accepted for callers' sake only: the in-app dialog is always used.
    static QCoro::Task<std::optional<QString>> showFilePicker(
        ProviderContainer& container, QWidget* context, std::optional<QStringList> allowedExtensions,
        QString title, std::optional<QString> initialDirectory = std::nullopt, bool useNativeDialog = true);

    static QCoro::Task<std::optional<QString>> showJsonFilePicker(
        ProviderContainer& container, QWidget* context,
        std::optional<QString> initialDirectory = std::nullopt);

    static QCoro::Task<std::optional<QString>> showSaveFilePicker(
        ProviderContainer& container, QWidget* context, std::optional<QStringList> allowedExtensions,
        std::optional<QString> initialDirectory, std::optional<QString> defaultFileName);

    // The configs the operations above open with.
    static FilePickerDialogConfig directoryPickerConfig(std::optional<QString> initialDirectory);
    static FilePickerDialogConfig filePickerConfig(std::optional<QStringList> allowedExtensions,
                                                   QString title, std::optional<QString> initialDirectory);
    static FilePickerDialogConfig saveFilePickerConfig(std::optional<QStringList> allowedExtensions,
                                                       std::optional<QString> initialDirectory,
                                                       std::optional<QString> defaultFileName);

    // Shows a dialog of any config and waits for it to close.
    static QCoro::Task<std::optional<QString>> show(ProviderContainer& container, QWidget* context,
                                                    FilePickerDialogConfig config);
};

}  // namespace zv
