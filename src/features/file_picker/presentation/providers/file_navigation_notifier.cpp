/*
 * Adds a file selection and an extension filter to the shared navigation. The filter lives in the
 * state, not in a member: the constructor puts it there, list() reads it back for each folder, and
 * listedState() has to hand it on.
 */
#include "features/file_picker/presentation/providers/file_navigation_notifier.h"

namespace zv {

FileNavigationNotifier::FileNavigationNotifier(FileSystemBrowser& browser, const FileNavigationParams& params)
    : NavigationNotifier(browser, params.initialPath,
                         FileNavigationState::initial(params.allowedExtensions)) {}

void FileNavigationNotifier::selectFile(const QString& path) {
    setState(state().copyWith(std::nullopt, std::nullopt, path));
}

QCoro::Task<std::vector<FileSystemEntry>> FileNavigationNotifier::list(FileSystemBrowser& browser,
                                                                       QString path) {
    // Reads the filter from the state at the moment of the call.
    return browser.listEntries(std::move(path), state().allowedExtensions);
}

FileNavigationState FileNavigationNotifier::loadingState(const FileNavigationState& s) const {
    return s.copyWith(true);  // also drops the selection
}

FileNavigationState FileNavigationNotifier::listedState(const FileNavigationState& s, QString path,
                                                        std::vector<FileSystemEntry> listing) const {
    // Rebuilding from the initial state drops the old selection, while passing the extensions on
    // keeps the filter working in the next folder.
    FileNavigationState next = FileNavigationState::initial(s.allowedExtensions);
    next.currentPath = std::move(path);
    next.entries = std::move(listing);
    next.isLoading = false;
    return next;
}

FileNavigationState FileNavigationNotifier::failedState(const FileNavigationState& s, QString error) const {
    return s.copyWith(false, std::move(error));
}

}  // namespace zv
