// Shows the camera model turning in the IMU 3D viewer.
//   gyroscene_demo [--screenshot out.png] [--after ms]   (--help lists them)
#include <cstdio>
#include <cstring>

#include <QApplication>
#include <QCommandLineParser>
#include <QDir>
#include <QLabel>
#include <QQuaternion>
#include <QScreen>
#include <QTimer>
#include <QVBoxLayout>

#include "core/platform/display_check.h"
#include "embedder/plugin_host.h"
#include "gyroscene/gyroscene.h"
#include "gyroscene/gyroscene_widget.h"

// Data flows one way: the spin timer rewrites the rotation in params and hands the whole struct to
// the viewer, and the screenshot timer grabs the window. Both callbacks capture locals of main by
// reference and run only inside app.exec().
int main(int argc, char** argv) {
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("Shows the camera model turning in the IMU 3D viewer."));
    parser.addHelpOption();
    const QCommandLineOption screenshotOption(QStringLiteral("screenshot"),
                                              QStringLiteral("Save a picture of the window and quit."),
                                              QStringLiteral("png"));
    const QCommandLineOption afterOption(QStringLiteral("after"),
                                         QStringLiteral("When to take the screenshot (default 3000)."),
                                         QStringLiteral("ms"), QStringLiteral("3000"));
    parser.addOptions({screenshotOption, afterOption});
    // --help is answered before the window system starts, so that it works without a display.
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "--help-all") == 0 ||
            std::strcmp(argv[i], "-h") == 0) {
            QCoreApplication help(argc, argv);
            parser.process(help);  // prints the switches and ends the program
        }
    }
    // Asked before QApplication is constructed, because Qt ends the process itself when it can't
    // reach a window system. An empty reason means carry on.
    if (const QString noDisplay = zv::missingDisplayReason(argc, argv); !noDisplay.isEmpty()) {
        std::fprintf(stderr, "gyroscene_demo: %s\n", qPrintable(noDisplay));
        return 1;
    }
    QApplication app(argc, argv);
    parser.process(app);
    const QString screenshot = parser.value(screenshotOption);
    // Text that is not a number becomes 0, so the picture is then taken as soon as the event loop
    // runs.
    const int after = parser.value(afterOption).toInt();
    // The model path is relative, as the application passes it; the plug-in looks beside the program.
    QDir::setCurrent(QCoreApplication::applicationDirPath());

    // Declared before the window, so that on return the window and its child viewer are destroyed
    // first and the host last.
    zv::PluginHost host;
    QString error;
    if (!host.loadPlugin("gyroscene", &error)) {
        std::fprintf(stderr, "cannot load the gyroscene plug-in: %s\n", qPrintable(error));
        return 1;
    }
    zv::GyroscenePlatform::setInstance(std::make_shared<zv::MethodChannelGyroscene>(&host));

    QWidget window;
    window.setWindowTitle("IMU 3D viewer");
    window.setStyleSheet("background: #20242a; color: white;");
    auto* layout = new QVBoxLayout(&window);
    auto* caption = new QLabel("camera.glb turning about its vertical and side axes", &window);
    layout->addWidget(caption);
    // Kept for the whole run: each tick changes only the four quaternion fields, so the model path
    // and base pitch are sent again unchanged.
    zv::GyrosceneWidgetParams params;
    params.modelPath = "assets/3d_models/camera.glb";
    params.basePitch = 15;
    auto* viewer = new zv::GyrosceneWidget(host.textures(), params, &window);
    // Stretch 1 gives the viewer the spare height, while the caption keeps its own.
    layout->addWidget(viewer, 1);
    window.resize(820, 660);
    window.show();

    float angle = 0;
    QTimer spin;
    QObject::connect(&spin, &QTimer::timeout, [&] {
        // Degrees: 2 per 33 ms tick is about 60 a second, so a full turn takes 180 ticks, roughly
        // 6 s.
        angle += 2.0f;
        // The arguments are pitch, yaw and roll in degrees, but std::sin takes radians. After 25
        // ticks angle is 50, so yaw is 50 and pitch is 20 * sin(1.0), about 16.8. Pitch stays
        // within 20 either way.
        const QQuaternion q = QQuaternion::fromEulerAngles(20.0f * std::sin(angle * 0.02f), angle, 0);
        params.quaternionX = q.x();
        params.quaternionY = q.y();
        params.quaternionZ = q.z();
        params.quaternionW = q.scalar();
        viewer->setParams(params);
    });
    spin.start(33);

    if (!screenshot.isEmpty()) {
        QTimer::singleShot(after, [&] {
            // A relative file name is resolved against the program's folder, because the current
            // directory was changed above.
            const bool ok = window.grab().save(screenshot);
            std::fprintf(stderr, "screenshot %s: %s\n", qPrintable(screenshot), ok ? "saved" : "FAILED");
            delete viewer;  // stops and disposes the viewer before the host goes
            QTimer::singleShot(200, &app, &QApplication::quit);
        });
    }
    return app.exec();
}
