#pragma once

#include <QWidget>

namespace zv {

class ProviderContainer;
class ThemedTextButton;

// "Choose Image/Video save location": picks the media folder for snapshots and recordings.
class ChooseMediaDirectoryAction : public QWidget {
    Q_OBJECT
public:
    explicit ChooseMediaDirectoryAction(ProviderContainer& container, QWidget* parent = nullptr);
    ThemedTextButton* button() const { return button_; }

private:
    ThemedTextButton* button_;
};

// "Open Image/Video Folder": shows the media folder in the desktop's file manager.
class OpenMediaDirectoryAction : public QWidget {
    Q_OBJECT
public:
    explicit OpenMediaDirectoryAction(ProviderContainer& container, QWidget* parent = nullptr);
    ThemedTextButton* button() const { return button_; }

private:
    ThemedTextButton* button_;
};

}  // namespace zv
