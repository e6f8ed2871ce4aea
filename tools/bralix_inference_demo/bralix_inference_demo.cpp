// bralix_inference_demo: watches a Bralix camera's inference event stream through the application's
// client and prints one line per value; with --screenshot it paints the last frame's overlay over a
// dark picture of --size and saves it.
// Usage: bralix_inference_demo [--address 127.0.0.2] [--port 8080] [--seconds 5]
//                              [--screenshot overlay.png] [--size 1280x720]
// The camera publishes events while it streams with a model loaded (see README).
#include <memory>
#include <optional>

#include <QApplication>
#include <QCommandLineParser>
#include <QImage>
#include <QPainter>
#include <QTextStream>
#include <QTimer>

#include <qcoro/qcorotask.h>

#include "core/platform/display_check.h"
#include "core/services/http_client.h"
#include "features/bralix/data/services/bralix_inference_stream_service_impl.h"
#include "features/preview_overlay/presentation/widgets/bralix_metadata_overlay.h"

namespace {

using namespace zv;

// Follows a camera's inference events for a set time and can save the last frame's overlay as a
// picture. main opens the stream and starts follow, which prints each value through describe and
// records frames in a shared Watch. A single-shot timer then cancels the stream, paints the
// recorded frame if asked, prints the count and ends the loop. The exit code is 0 if at least one
// frame arrived, otherwise 1.
QString describe(const std::optional<BralixInferenceFrame>& value) {
    if (!value) return QStringLiteral("no inference data");
    const BralixInferenceFrame& f = *value;
    QString line = QStringLiteral("frame %1 %2 %3x%4:")
                       .arg(f.frameId)
                       .arg(f.type)
                       .arg(f.stream.width)
                       .arg(f.stream.height);
    // Boxes are printed as x, y, width, height with three decimals and confidences with two, so
    // 0.876 shows as 0.88.
    for (const BralixDetection& d : f.detections) {
        line += QStringLiteral(" %1 %2 [%3 %4 %5 %6]")
                    .arg(d.label)
                    .arg(d.confidence, 0, 'f', 2)
                    .arg(d.box.x, 0, 'f', 3)
                    .arg(d.box.y, 0, 'f', 3)
                    .arg(d.box.w, 0, 'f', 3)
                    .arg(d.box.h, 0, 'f', 3);
    }
    for (const BralixClassificationResult& c : f.classifications)
        line += QStringLiteral(" %1 %2").arg(c.label).arg(c.confidence, 0, 'f', 2);
    for (const BralixLandmarkSet& s : f.landmarkSets)
        line += QStringLiteral(" %1: %2 points").arg(s.label).arg(s.landmarks.size());
    return line;
}

// Shared by follow and the timer in main; shared ownership keeps it alive for whichever of the two
// ends last.
struct Watch {
    std::optional<BralixInferenceFrame> last;
    int frames = 0;
};

// Parameters are taken by value because the coroutine goes on after main's call has returned.
QCoro::Task<void> follow(std::shared_ptr<Watch> watch,
                         EventStream<std::optional<BralixInferenceFrame>> stream) {
    QTextStream out(stdout);
    while (true) {
        auto next = stream.next();
        // Two levels of optional: an empty outer one means the stream has ended, while an empty
        // inner one is an event without inference data.
        std::optional<std::optional<BralixInferenceFrame>> value = co_await std::move(next);
        if (!value) co_return;
        out << describe(*value) << Qt::endl;
        // An event without data is printed but neither counted nor stored, so last keeps the
        // newest real frame for the screenshot.
        if (*value) {
            watch->last = *value;
            ++watch->frames;
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    // It never shows a window, it only paints the overlay into a picture: without a display it
    // draws offscreen.
    if (!zv::missingDisplayReason(argc, argv).isEmpty()) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral(
        "Watches a Bralix camera's inference events, one line per frame, and can save the overlay "
        "of the last frame as a picture. Without a display it draws offscreen."));
    parser.addHelpOption();
    parser.addOption({"address", "Camera address (loopback for the simulated camera).", "ip", "127.0.0.2"});
    parser.addOption({"port", "HTTP port of the camera.", "port", "8080"});
    parser.addOption({"seconds", "How long to watch.", "n", "5"});
    parser.addOption({"screenshot", "Save the last frame's overlay to this PNG file.", "file"});
    parser.addOption({"size", "Size of the screenshot.", "WxH", "1280x720"});
    parser.process(app);

    const QString address =
        QStringLiteral("http://%1:%2/ai/inference/stream").arg(parser.value("address"), parser.value("port"));
    BralixInferenceStreamServiceImpl service([] { return std::make_unique<HttpClient>(); });
    auto watch = std::make_shared<Watch>();
    auto stream = service.watchFrames(address);
    // The returned task is dropped on purpose: a QCoro task starts at once, and its coroutine
    // carries on when the task object is destroyed.
    follow(watch, stream);

    QTimer::singleShot(parser.value("seconds").toInt() * 1000, &app, [&] {
        stream.cancel();
        if (parser.isSet("screenshot")) {
            const QStringList size = parser.value("size").split('x');
            // "1280x720" splits into 1280 and 720; value() gives an empty string for a missing
            // part, which toInt turns into 0.
            const QSize picture(size.value(0).toInt(), size.value(1).toInt());
            QImage image(picture, QImage::Format_ARGB32_Premultiplied);
            // A new QImage holds uninitialised pixels, so it is filled before the overlay is
            // painted over it.
            image.fill(QColor(0x20, 0x24, 0x2a));
            BralixMetadataOverlay overlay;
            overlay.resize(picture);
            overlay.setFrame(watch->last);
            // DrawChildren without DrawWindowBackground keeps the widget's own background from
            // covering the dark fill.
            overlay.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
            image.save(parser.value("screenshot"));
        }
        QTextStream(stdout) << watch->frames << " frames" << Qt::endl;
        app.exit(watch->frames > 0 ? 0 : 1);
    });
    return app.exec();
}
