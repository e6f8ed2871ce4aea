#pragma once

#include <qcoro/qcorotask.h>

namespace zv {

// Asked before a close the user started (the title bar's close button, the window system's close
// request) goes on. A termination signal closes without asking: nobody is there to answer.
class WindowCloseConfirmation {
public:
    virtual ~WindowCloseConfirmation() = default;
    // Whether the close goes on; may wait for the user's answer.
    virtual QCoro::Task<bool> mayClose() = 0;
};

// Nothing to ask: every close goes on.
class AlwaysAllowWindowClose final : public WindowCloseConfirmation {
public:
    QCoro::Task<bool> mayClose() override { co_return true; }
};

}  // namespace zv
