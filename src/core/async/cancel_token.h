#pragma once

#include <QObject>

namespace zv {

// Asks running work (a download, a transfer) to stop. Held through a shared_ptr: whoever may cancel
// keeps one, and so does the work it reaches, each for as long as it runs. UI thread only.
class CancelToken : public QObject {
    Q_OBJECT
public:
    CancelToken() = default;

    // Once; later calls do nothing.
    void cancel() {
        if (cancelled_) return;
        cancelled_ = true;
        emit cancelled();
    }
    bool isCancelled() const { return cancelled_; }

signals:
    void cancelled();

private:
    bool cancelled_ = false;
};

}  // namespace zv
