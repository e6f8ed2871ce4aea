/*
 * Binds the shared navigation template to the folder state: the base runs the sequence, and the
 * overrides supply the listing call and the state for each stage.
 */
#pragma once

#include "features/file_picker/domain/entities/directory_navigation_params.h"
#include "features/file_picker/domain/entities/directory_navigation_state.h"
#include "features/file_picker/presentation/providers/navigation_notifier.h"

namespace zv {

// Drives the folder picker: lists sub-folders only.
class DirectoryNavigationNotifier : public NavigationNotifier<DirectoryNavigationState> {
public:
    DirectoryNavigationNotifier(FileSystemBrowser& browser, const DirectoryNavigationParams& params);

protected:
    QCoro::Task<std::vector<FileSystemEntry>> list(FileSystemBrowser& browser, QString path) override;
    // The three state builders are const and return the next state instead of setting it;
    // publishing it is the base class's job.
    DirectoryNavigationState loadingState(const DirectoryNavigationState& s) const override;
    DirectoryNavigationState listedState(const DirectoryNavigationState& s, QString path,
                                         std::vector<FileSystemEntry> listing) const override;
    DirectoryNavigationState failedState(const DirectoryNavigationState& s, QString error) const override;
};

}  // namespace zv
