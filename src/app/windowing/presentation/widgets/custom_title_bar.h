#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;
class WindowControlButtons;

// The home screen's title bar: drag area, settings menu and window buttons, 40 high.
class CustomTitleBar : public QWidget {
    Q_OBJECT
public:
    static constexpr int kHeight = 40;
    explicit CustomTitleBar(ProviderContainer& container, QWidget* parent = nullptr);

    WindowControlButtons* windowButtons() const { return buttons_; }

private:
    WindowControlButtons* buttons_;
};

// A title bar for full-window dialogs: its close button closes the dialog.
class DialogTitleBar : public QWidget {
    Q_OBJECT
public:
    DialogTitleBar(ProviderContainer& container, bool trailingSpacer, QWidget* parent = nullptr);

    WindowControlButtons* windowButtons() const { return buttons_; }

private:
    WindowControlButtons* buttons_;
};

}  // namespace zv
