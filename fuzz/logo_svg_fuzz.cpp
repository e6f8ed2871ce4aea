// A user's logo file as the Customize Logo dialog judges it: any bytes up to the 1 MiB limit. A
// file it takes has a renderer that draws; one it refuses names why, and its message and the
// preview's words say so. An exception, a crash or undefined behaviour is a finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "features/branding/data/services/logo_file_validator.h"

using namespace zv;

namespace {

// Text in a picture needs the font system of a GUI application; no window is ever shown.
void ensureGuiApplication() {
    static int argc = 1;
    static char name[] = "logo_svg_fuzz";
    static char* argv[] = {name, nullptr};
    if (QGuiApplication::instance()) return;
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(argc, argv);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > static_cast<size_t>(LogoFileValidator::kMaxBytes)) return 0;
    ensureGuiApplication();
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const LogoSvgPicture picture = LogoFileValidator::inspect(bytes);
    if (picture.check == LogoFileCheck::ok) {
        if (!picture.renderer || !picture.problem.isEmpty()) __builtin_trap();
        QImage image(64, 16, QImage::Format_ARGB32_Premultiplied);
        image.fill(Qt::transparent);
        QPainter painter(&image);
        picture.renderer->render(&painter, QRectF(0, 0, 64, 16));
    } else {
        if (picture.check != LogoFileCheck::notSvg || picture.renderer || picture.problem.isEmpty())
            __builtin_trap();
    }
    if (logoFileProblemMessage(picture).isEmpty() != (picture.check == LogoFileCheck::ok)) __builtin_trap();
    return 0;
}
