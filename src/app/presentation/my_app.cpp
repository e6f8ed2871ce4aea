/*
 * Builds the root widget and fades between themes. The warm-up screen is the navigator's base, and
 * the navigator sits in the resizable frame or directly in the layout. A theme change arrives as
 * two signals: the first grabs the window in its old colours and lays that picture on top, the
 * second restyles the widgets beneath it. The picture fades out and deletes itself, after which
 * the QPointer fade_ reads null.
 */
#include "app/presentation/my_app.h"

#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QVBoxLayout>
#include <QVariantAnimation>

#include "app/presentation/screens/home_screen.h"
#include "app/windowing/presentation/widgets/resizable_window.h"
#include "presentation/navigation/picture_in_picture_host.h"
#include "presentation/navigation/root_navigator.h"
#include "presentation/theme/theme_provider.h"

namespace zv {

namespace {

// A picture of the window in its old colours laid over it and faded out, while the new colours
// are already in place beneath.
class ThemeChangeFade : public QWidget {
public:
    ThemeChangeFade(QPixmap picture, int durationMs, QWidget* parent)
        : QWidget(parent), picture_(std::move(picture)) {
        setObjectName(QStringLiteral("theme-change-fade"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setGeometry(parent->rect());
        // A child of the overlay, so deleting the overlay in mid-fade ends the animation with it.
        auto* fade = new QVariantAnimation(this);
        fade->setStartValue(1.0);
        fade->setEndValue(0.0);
        fade->setDuration(durationMs);
        fade->setEasingCurve(QEasingCurve::Linear);
        // With a duration of 200 ms, the opacity is about 0.5 after 100 ms.
        connect(fade, &QVariantAnimation::valueChanged, this, [this](const QVariant& v) {
            opacity_ = v.toDouble();
            update();
        });
        connect(fade, &QVariantAnimation::finished, this, [this] {
            hide();
            deleteLater();
        });
        // A child added to a window that is already visible stays hidden until it is shown.
        show();
        raise();
        fade->start();
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setOpacity(opacity_);
        p.drawPixmap(0, 0, picture_);
    }

private:
    QPixmap picture_;
    double opacity_ = 1.0;
};

}  // namespace

MyApp::MyApp(ProviderContainer& container, ThemeProvider& theme, bool embeddedWindowSystem,
             std::vector<SimulationProviderInitializer::WarmUp> warmUps, int themeChangeMs, QWidget* parent)
    : QWidget(parent), theme_(theme), themeChangeMs_(themeChangeMs) {
    setObjectName(QStringLiteral("my-app"));
    setWindowTitle(QStringLiteral("ZantriViewer"));
    setLocale(QLocale(QLocale::English, QLocale::UnitedStates));
    setAutoFillBackground(true);
    ThemeProvider::attach(this, &theme_);

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    initializer_ = new SimulationProviderInitializer(container, std::move(warmUps), &MyApp::buildHome);
    navigator_ = new RootNavigator(initializer_);
    if (embeddedWindowSystem) {
        // Every route inside the frame: its handles and drag band work over dialogs too.
        frame_ = new ResizableWindow(container, navigator_, 4, 50, this);
        layout->addWidget(frame_);
    } else {
        navigator_->setParent(this);
        layout->addWidget(navigator_);
    }
    pictureInPicture_ = new PictureInPictureHost(this);

    applyTheme();
    connect(&theme_, &ThemeProvider::themeAboutToChange, this, [this] { beginThemeFade(); });
    connect(&theme_, &ThemeProvider::themeChanged, this, [this] { applyTheme(); });
}

// The home screen starts without a parent because the wrappers take it in first; only the
// outermost wrapper is then given the parent.
QWidget* MyApp::buildHome(ProviderContainer& container, QWidget* parent) {
    QWidget* home = HomeScreen::wrapped(container, new HomeScreen(container));
    home->setParent(parent);
    return home;
}

void MyApp::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The picture is painted unscaled from the top left, so space gained while the window grows
    // shows the new colours at once.
    if (fade_) fade_->setGeometry(rect());
}

void MyApp::applyTheme() { theme_.themeData().applyTo(this); }

void MyApp::beginThemeFade() {
    // With no duration, or with a hidden or empty window, there is nothing to fade and the new
    // colours simply appear.
    if (themeChangeMs_ <= 0 || !isVisible() || width() <= 0 || height() <= 0) return;
    // Taken before anything restyles; over a fade still running it shows that fade's moment.
    QPixmap picture = grab();
    // Deleted only after the grab, which needs the old overlay still in place. The pointer is null
    // when no fade is running, and delete accepts that.
    delete fade_.data();
    fade_ = new ThemeChangeFade(std::move(picture), themeChangeMs_, this);
}

}  // namespace zv
