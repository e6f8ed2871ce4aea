#pragma once

#include <algorithm>
#include <functional>

#include <QWidget>

#include "core/di/provider_container.h"

class QLabel;
class QScrollArea;

namespace zv {

// The labs surface's main area: a title bar over the multi-firmware update body, then 100 px of room.
// The application gives the body; without one the section shows a placeholder.
class WorkspaceLabsMultiFirmwareSection : public QWidget {
    Q_OBJECT
public:
    using BodyBuilder = std::function<QWidget*(ProviderContainer&)>;

    explicit WorkspaceLabsMultiFirmwareSection(ProviderContainer& container, const BodyBuilder& body = {},
                                               QWidget* parent = nullptr);

    // How tall the scrolling body may be when the section is offered this height; never negative.
    static int scrollableBodyMaxHeight(int offeredHeight) { return std::max(0, offeredHeight - 55 - 100); }
    QScrollArea* body() const { return scroll_; }

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void fitBody(int offeredHeight);

    QWidget* titleBar_;
    QLabel* title_;
    QScrollArea* scroll_;
};

}  // namespace zv
