/*
 * Puts one themed button into a row without margins and lets a press open the export dialog. The
 * dialog runs on its own from there, and nothing is reported back to this widget.
 */
#include "features/log_export/presentation/widgets/export_application_logs_action.h"

#include <QHBoxLayout>

#include "features/log_export/presentation/widgets/export_log_dialog.h"
#include "presentation/widgets/buttons/shared/button_factory.h"

namespace zv {

ExportApplicationLogsAction::ExportApplicationLogsAction(ProviderContainer& container, int width, int height,
                                                         QWidget* parent)
    : QWidget(parent) {
    setObjectName(QStringLiteral("exportApplicationLogsAction"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    ButtonThemedTextOptions options;
    options.width = width;
    options.height = height;
    options.fontSize = 15;
    options.leadingIcon = QStringLiteral("description");
    options.alignment = Qt::AlignLeft | Qt::AlignVCenter;
    options.isBackgroundTransparent = true;
    options.disabledBackgroundColor = QColor(Qt::transparent);
    // The press handler is called long after this constructor has returned, so it keeps the
    // container's address; the container must outlive the button.
    ProviderContainer* c = &container;
    // The task is dropped, as nothing here waits for the dialog to close.
    button_ = ButtonFactory::createThemedTextButton([this, c] { (void)ExportLogDialog::show(*c, this); },
                                                    QStringLiteral("Export Log File"), options, this);
    button_->setObjectName(QStringLiteral("exportLogsButton"));
    row->addWidget(button_);
}

}  // namespace zv
