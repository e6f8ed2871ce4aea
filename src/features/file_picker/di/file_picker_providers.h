/*
 * Supplies the file system browser and the navigation state of each picker dialog through the
 * provider container. Both families build their notifier from the shared browser and the dialog's
 * key. The key holds the dialog's token, so a dialog must keep using the same token: a fresh one
 * would select a new state.
 */
#pragma once

#include <memory>

#include "core/di/auto_dispose_family.h"
#include "core/di/provider_container.h"
#include "core/platform/app_directories.h"
#include "features/file_picker/data/local_file_system_browser.h"
#include "features/file_picker/domain/entities/directory_navigation_params.h"
#include "features/file_picker/domain/entities/file_navigation_params.h"
#include "features/file_picker/domain/repositories/file_system_browser.h"
#include "features/file_picker/presentation/providers/directory_navigation_notifier.h"
#include "features/file_picker/presentation/providers/file_navigation_notifier.h"

namespace zv {

// One stateless browser for the whole run.
inline const Provider<FileSystemBrowser> fileSystemBrowserProvider{
    [](ProviderContainer&) -> std::unique_ptr<FileSystemBrowser> {
        // Only the documents locator is passed; the folder opener and the home locator take the
        // browser's defaults. The lookup is wrapped in a coroutine because the browser awaits its
        // result.
        return std::make_unique<LocalFileSystemBrowser>(
            []() -> QCoro::Task<QString> { co_return AppDirectories::documentsWithFallback(); });
    },
    "fileSystemBrowserProvider"};

// Navigation of one folder-picker dialog; gone as soon as its dialog stops watching it.
inline const AutoDisposeFamily<DirectoryNavigationNotifier, DirectoryNavigationParams>
    directoryNavigationProvider{[](ProviderContainer& c, const DirectoryNavigationParams& key) {
                                    return std::make_unique<DirectoryNavigationNotifier>(
                                        c.read(fileSystemBrowserProvider), key);
                                },
                                "directoryNavigationProvider"};

// Navigation and selection of one file-picker dialog; released the same way.
inline const AutoDisposeFamily<FileNavigationNotifier, FileNavigationParams> fileNavigationProvider{
    [](ProviderContainer& c, const FileNavigationParams& key) {
        // The extension list is part of this key, so asking with another list selects another
        // notifier.
        return std::make_unique<FileNavigationNotifier>(c.read(fileSystemBrowserProvider), key);
    },
    "fileNavigationProvider"};

}  // namespace zv
