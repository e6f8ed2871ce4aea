#include "features/file_tools/presentation/widgets/file_tools_content.h"

#include <QLabel>
#include <QVBoxLayout>

#include "features/capture_tools/presentation/widgets/media_directory_action_buttons.h"
#include "features/file_tools/presentation/view_models/file_tools_view_model.h"
#include "features/os_profile/presentation/widgets/export_profile_action.h"
#include "features/os_profile/presentation/widgets/import_profile_action.h"

namespace zv {

FileToolsContent::FileToolsContent(ProviderContainer& container, QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("fileToolsContent"));
    const FileToolsViewModel viewModel = container.read(fileToolsViewModelProvider);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(12, 8, 12, 8);
    column->setSpacing(0);
    column->setAlignment(Qt::AlignLeft | Qt::AlignTop);

    if (viewModel.showOpenMediaDirectory) column->addWidget(new OpenMediaDirectoryAction(container, this));
    column->addWidget(new ChooseMediaDirectoryAction(container, this));

    column->addWidget(new ImportProfileAction(container, kActionWidth, kActionHeight, this));
    column->addWidget(new ExportProfileAction(container, kActionWidth, kActionHeight, this));

    // "Export Log File" and "Options" follow here; they are not in this build yet.
    auto* pending = new QLabel(QStringLiteral("Not in this build yet: Export Log File, Options"), this);
    pending->setObjectName(QStringLiteral("fileToolsPendingActions"));
    pending->setTextFormat(Qt::PlainText);
    pending->setFixedHeight(kActionHeight);
    pending->setContentsMargins(12, 0, 12, 0);
    pending->setStyleSheet(
        QStringLiteral("color: rgba(255, 255, 255, 110); font-style: italic; font-size: 13px;"));
    column->addWidget(pending);
    column->addStretch(1);
}

}  // namespace zv
