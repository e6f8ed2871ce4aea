/*
 * Builds the File panel's view model from PlatformUtils::isElinuxBuild(): an embedded build gets
 * showOpenMediaDirectory false, other builds get true.
 */
#include "features/file_tools/presentation/view_models/file_tools_view_model.h"

#include "core/utils/platform_utils.h"

namespace zv {

const Provider<FileToolsViewModel> fileToolsViewModelProvider{
    [](ProviderContainer&) {
        return std::make_unique<FileToolsViewModel>(
            FileToolsViewModel::forBuild(PlatformUtils::isElinuxBuild()));
    },
    "fileToolsViewModelProvider"};

}  // namespace zv
