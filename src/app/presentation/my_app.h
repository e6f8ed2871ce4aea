#pragma once

#include <QPointer>
#include <QWidget>

#include "app/presentation/screens/simulation_provider_initializer.h"

namespace zv {

class PictureInPictureHost;
class ProviderContainer;
class ResizableWindow;
class RootNavigator;
class ThemeProvider;

// The root of the view tree: follows the theme provider and shows the provider warm-up, then the
// home screen, as the base of the root navigator whose routes hold the dialogs. On the embedded
// window system the navigator with every route sits inside the resizable frame. The
// picture-in-picture host floats above all of it, outside the frame.
class MyApp : public QWidget {
    Q_OBJECT
public:
    // A theme change fades a picture of the old colours out over themeChangeMs (linear); 0 switches
    // at once.
    MyApp(ProviderContainer& container, ThemeProvider& theme, bool embeddedWindowSystem,
          std::vector<SimulationProviderInitializer::WarmUp> warmUps, int themeChangeMs = 200,
          QWidget* parent = nullptr);

    SimulationProviderInitializer* initializer() const { return initializer_; }
    RootNavigator* navigator() const { return navigator_; }
    PictureInPictureHost* pictureInPicture() const { return pictureInPicture_; }
    // Only on the embedded window system.
    ResizableWindow* frame() const { return frame_; }
    // The picture of the old colours while a theme change fades it out; none otherwise.
    QWidget* themeChangeFade() const { return fade_; }

    // The home screen wrapped in its listeners.
    static QWidget* buildHome(ProviderContainer& container, QWidget* parent);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyTheme();
    void beginThemeFade();

    ThemeProvider& theme_;
    int themeChangeMs_;
    SimulationProviderInitializer* initializer_;
    RootNavigator* navigator_;
    ResizableWindow* frame_ = nullptr;
    PictureInPictureHost* pictureInPicture_;
    QPointer<QWidget> fade_;
};

}  // namespace zv
