/*
 * Reads the view model once and stacks the File panel's actions from top to bottom, handing the
 * container on to each of them.
 */
#include "features/file_tools/presentation/widgets/file_tools_content.h"

#include <QVBoxLayout>

#include "features/capture_tools/presentation/widgets/media_directory_action_buttons.h"
#include "features/file_tools/presentation/view_models/file_tools_view_model.h"
#include "features/log_export/presentation/widgets/export_application_logs_action.h"
#include "features/options/presentation/widgets/open_options_action.h"
#include "features/os_profile/presentation/widgets/export_profile_action.h"
#include "features/os_profile/presentation/widgets/import_profile_action.h"

namespace zv {

FileToolsContent::FileToolsContent(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fileToolsContent"));
    const FileToolsViewModel viewModel = container.read(fileToolsViewModelProvider);
    auto* column = new QVBoxLayout(this);
    // With 12 pixels on either side, an action 580 wide needs a panel of at least 604.
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    // When the action is left out no widget is created for it, so the next one moves up and no gap
    // remains.
    if (viewModel.showOpenMediaDirectory) column->addWidget(new OpenMediaDirectoryAction(container, this));
    column->addWidget(new ChooseMediaDirectoryAction(container, this));

    column->addWidget(new ImportProfileAction(container, kActionWidth, kActionHeight, this));
    column->addWidget(new ExportProfileAction(container, kActionWidth, kActionHeight, this));

    column->addWidget(new ExportApplicationLogsAction(container, kActionWidth, kActionHeight, this));
    column->addWidget(new OpenOptionsAction(container, kActionWidth, kActionHeight, this));
    // Takes the spare height below the last action, so the rows stay together at the top of a tall
    // panel.
    column->addStretch(1);
}

}  // namespace zv
