#pragma once

#include "core/di/provider_container.h"

namespace zv {

// What the File panel shows besides its fixed actions.
struct FileToolsViewModel {
    // Opening the media folder needs a desktop to open it on: not in the embedded build.
    bool showOpenMediaDirectory = true;

    static FileToolsViewModel forBuild(bool isElinuxBuild) { return FileToolsViewModel{!isElinuxBuild}; }
    friend bool operator==(const FileToolsViewModel&, const FileToolsViewModel&) = default;
};

// Built once from the running build; owned by the container for the life of the application.
extern const Provider<FileToolsViewModel> fileToolsViewModelProvider;

}  // namespace zv
