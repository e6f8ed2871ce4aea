#pragma once

#include <functional>

#include <QList>
#include <QPointer>
#include <QString>

#include "features/gmsl_link_margin/presentation/view_models/gmsl_margin_batch_view_model.h"
#include "presentation/widgets/common/kit_table_parts.h"

class QVBoxLayout;

namespace zv {

class GmslMarginCheckbox;

struct GmslMarginDeviceTableActions {
    std::function<void()> selectAllRunnable;
    std::function<void()> clearSelection;
    std::function<void(const QString& devicePath, bool selected)> setRowSelected;
};

// The cameras of the GMSL dialog: a selection column, "Device" and "Status", one row per camera.
// Never narrower than 520; scrolls sideways when the room is narrower.
class GmslMarginDeviceTable : public KitTableViewport {
    Q_OBJECT
public:
    static constexpr int kMinimumWidth = 520;

    explicit GmslMarginDeviceTable(GmslMarginDeviceTableActions actions, QWidget* parent = nullptr);

    void setViewModel(const GmslMarginToolbarViewModel& toolbar,
                      const QList<GmslMarginCameraRowViewModel>& rows);
    GmslMarginCheckbox* headerCheckbox() const { return headerCheckbox_; }
    QWidget* table() const { return table_; }

private:
    QWidget* buildRow(const GmslMarginCameraRowViewModel& row);

    GmslMarginDeviceTableActions actions_;
    GmslMarginToolbarViewModel toolbar_;
    QList<GmslMarginCameraRowViewModel> rows_;
    bool built_ = false;
    QWidget* table_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    GmslMarginCheckbox* headerCheckbox_ = nullptr;
    QList<QPointer<QWidget>> rowWidgets_;
};

}  // namespace zv
