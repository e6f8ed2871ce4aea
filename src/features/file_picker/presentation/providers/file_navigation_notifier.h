#pragma once

#include "features/file_picker/domain/entities/file_navigation_params.h"
#include "features/file_picker/domain/entities/file_navigation_state.h"
#include "features/file_picker/presentation/providers/navigation_notifier.h"

namespace zv {

// Drives the file and save-file pickers: lists folders and filtered files and holds the file
// the user selected.
class FileNavigationNotifier : public NavigationNotifier<FileNavigationState> {
public:
    FileNavigationNotifier(FileSystemBrowser& browser, const FileNavigationParams& params);

    // Marks the file as chosen and clears any error; the loading flag stays as it is.
    void selectFile(const QString& path);

protected:
    QCoro::Task<std::vector<FileSystemEntry>> list(FileSystemBrowser& browser, QString path) override;
    FileNavigationState loadingState(const FileNavigationState& s) const override;
    FileNavigationState listedState(const FileNavigationState& s, QString path,
                                    std::vector<FileSystemEntry> listing) const override;
    FileNavigationState failedState(const FileNavigationState& s, QString error) const override;
};

}  // namespace zv
