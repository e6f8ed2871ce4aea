/*
 * Fills in the folder-only steps of the shared navigation. The base class publishes the loading
 * state, awaits the listing, then publishes either the listed or the failed state built here; its
 * start-up listing skips the loading step.
 */
#include "features/file_picker/presentation/providers/directory_navigation_notifier.h"

namespace zv {

DirectoryNavigationNotifier::DirectoryNavigationNotifier(FileSystemBrowser& browser,
                                                         const DirectoryNavigationParams& params)
    : NavigationNotifier(browser, params.initialPath, DirectoryNavigationState::initial()) {}

QCoro::Task<std::vector<FileSystemEntry>> DirectoryNavigationNotifier::list(FileSystemBrowser& browser,
                                                                            QString path) {
    return browser.listDirectories(std::move(path));
}

DirectoryNavigationState DirectoryNavigationNotifier::loadingState(const DirectoryNavigationState& s) const {
    return s.copyWith(true);
}

DirectoryNavigationState DirectoryNavigationNotifier::listedState(
    const DirectoryNavigationState&, QString path, std::vector<FileSystemEntry> listing) const {
    // Starts from a fresh state, not a copy, so nothing from the folder shown before carries over.
    DirectoryNavigationState next;
    next.currentPath = std::move(path);
    next.directories = std::move(listing);
    next.isLoading = false;
    return next;
}

DirectoryNavigationState DirectoryNavigationNotifier::failedState(const DirectoryNavigationState& s,
                                                                  QString error) const {
    // Passes just the flag and the error, which leaves the last good listing in place.
    return s.copyWith(false, std::move(error));
}

}  // namespace zv
