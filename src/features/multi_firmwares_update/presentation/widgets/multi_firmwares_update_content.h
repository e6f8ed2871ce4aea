#pragma once

#include <memory>

#include <QPointer>
#include <QScrollArea>
#include <QWidget>

#include "core/di/provider_container.h"
#include "features/multi_firmwares_update/presentation/view_models/multi_firmwares_update_view_model.h"
#include "features/multi_firmwares_update/presentation/widgets/multi_firmware_table_columns.h"
#include "presentation/widgets/common/kit_table_parts.h"

class QBoxLayout;
class QLabel;
class QVBoxLayout;

namespace zv {

class MultiFirmwaresUpdateNotifier;
class MultiFirmwareThemedCheckbox;
class ThemedTextButton;

using MultiFirmwareProgressBar = KitLinearProgressBar;

// The primary button with the selection summary beside it, and the overall status: side by side
// from 760 pixels on, stacked below.
class MultiFirmwareToolbar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kSideBySideWidth = 760;
    static constexpr int kProgressWidth = 380;

    explicit MultiFirmwareToolbar(std::function<void()> onStart, QWidget* parent = nullptr);
    void setViewModel(const MultiFirmwareToolbarViewModel& toolbar,
                      const MultiFirmwareProgressViewModel& progress);
    bool isStacked() const { return stacked_; }
    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;

    ThemedTextButton* primaryButton() const { return button_; }
    QLabel* progressLabel() const { return progressLabel_; }
    MultiFirmwareProgressBar* progressBar() const { return bar_; }
    QWidget* progressPane() const { return progressPane_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void applyWidth(int width);

    std::function<void()> onStart_;
    QBoxLayout* row_ = nullptr;
    QBoxLayout* actionRow_ = nullptr;
    ThemedTextButton* button_ = nullptr;
    QLabel* selectedLabel_ = nullptr;
    QLabel* updatableLabel_ = nullptr;
    QWidget* summary_ = nullptr;
    QWidget* progressPane_ = nullptr;
    QWidget* dot_ = nullptr;
    QLabel* progressLabel_ = nullptr;
    MultiFirmwareProgressBar* bar_ = nullptr;
    MultiFirmwareProgressTone tone_ = MultiFirmwareProgressTone::idle;
    bool stacked_ = false;
    bool wrapped_ = false;
};

// Scrolls the device table sideways when it is wider than the room.
class MultiFirmwareTableViewport : public KitTableViewport {
    Q_OBJECT
public:
    static constexpr int kMinimumTableWidth = 560;

    explicit MultiFirmwareTableViewport(QWidget* parent = nullptr);
};

// The batch firmware update screen of the Labs tab: toolbar, error, and one table row per local
// camera with its selection, its UVC and sensor targets and its progress.
class MultiFirmwaresUpdateContent : public QWidget {
    Q_OBJECT
public:
    explicit MultiFirmwaresUpdateContent(ProviderContainer& container, QWidget* parent = nullptr);
    // Over a given state holder (tests).
    explicit MultiFirmwaresUpdateContent(std::shared_ptr<MultiFirmwaresUpdateNotifier> notifier,
                                         QWidget* parent = nullptr);
    ~MultiFirmwaresUpdateContent() override;

    const MultiFirmwaresUpdateViewModel& viewModel() const { return viewModel_; }
    MultiFirmwareToolbar* toolbar() const { return toolbar_; }
    MultiFirmwareTableViewport* tableViewport() const { return viewport_; }
    QWidget* table() const { return table_; }
    MultiFirmwareThemedCheckbox* headerCheckbox() const { return headerCheckbox_; }
    QLabel* errorLabel() const { return error_; }
    QLabel* emptyLabel() const { return empty_; }
    const MultiFirmwareTableColumns& columns() const { return columns_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void applyViewModel(const MultiFirmwaresUpdateViewModel& next);
    // New column widths for the rows and the room; true when they changed.
    bool planColumns();
    void applyColumnsToHeader();
    void rebuildRows();
    QWidget* buildRow(const MultiFirmwareCameraRowViewModel& row);
    QWidget* buildStatus(const MultiFirmwareCameraRowViewModel& row, QWidget* parent);

    // shared: the auto-dispose handle that keeps the screen's state alive.
    std::shared_ptr<MultiFirmwaresUpdateNotifier> notifier_;
    MultiFirmwaresUpdateViewModel viewModel_;
    bool built_ = false;
    MultiFirmwareToolbar* toolbar_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* empty_ = nullptr;
    MultiFirmwareTableViewport* viewport_ = nullptr;
    QWidget* table_ = nullptr;
    QVBoxLayout* tableRows_ = nullptr;
    QWidget* header_ = nullptr;
    QList<QWidget*> headerCells_;  // device, firmware, status
    MultiFirmwareThemedCheckbox* headerCheckbox_ = nullptr;
    MultiFirmwareTableColumns columns_;
    QList<QPointer<QWidget>> rowWidgets_;
};

}  // namespace zv
