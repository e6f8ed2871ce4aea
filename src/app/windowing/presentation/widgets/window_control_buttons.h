#pragma once

#include <QWidget>

#include "app/windowing/domain/entities/window_state.h"

class QAbstractButton;
class QHBoxLayout;

namespace zv {

class ProviderContainer;

// Minimise, maximise/restore and close. In dialog mode the close button removes the route that
// holds the buttons instead of closing the application.
class WindowControlButtons : public QWidget {
    Q_OBJECT
public:
    WindowControlButtons(ProviderContainer& container, bool dialogMode, QWidget* parent = nullptr);

    QAbstractButton* minimizeButton() const { return minimize_; }
    QAbstractButton* maximizeButton() const { return maximize_; }
    QAbstractButton* closeButton() const { return close_; }
    // Icon name the maximise/restore button shows.
    QString maximizeIconName() const { return maximizeIcon_; }

signals:
    // Dialog mode: emitted before the enclosing route is removed.
    void dialogCloseRequested();

private:
    void rebuild(const AppWindowState& state);
    void closeEnclosingDialog();

    ProviderContainer& container_;
    bool dialogMode_;
    QHBoxLayout* row_;
    QAbstractButton* minimize_ = nullptr;
    QAbstractButton* maximize_ = nullptr;
    QAbstractButton* close_ = nullptr;
    QString maximizeIcon_;
};

}  // namespace zv
