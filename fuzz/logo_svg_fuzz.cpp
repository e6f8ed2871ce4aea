// A user's logo file as the header shows it: its bytes checked as SVG (at most 1 MiB, with a size
// to draw) and, when usable, drawn into the header's 260 x 60 box as the logo view draws it. A
// file that cannot be used must end as notSvg or tooLarge without a renderer; a usable one must
// come with one. A crash or undefined behaviour while checking or drawing is a finding.
#include <cstddef>
#include <cstdint>

#include <QByteArray>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QSvgRenderer>

#include "features/branding/data/services/logo_file_validator.h"
#include "quiet_log.h"

// Fontconfig keeps the fonts and patterns it loads for the life of the process; LeakSanitizer would
// take them for leaks of whichever input first draws text in a family.
extern "C" const char* __lsan_default_suppressions() { return "leak:libfontconfig.so\n"; }
// Qt's font caches belong to the main thread's storage, which outlives the check at exit. Leaks of
// each input are still looked for after it.
extern "C" const char* __asan_default_options() { return "leak_check_at_exit=0"; }

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    // Drawing text needs the font database, which needs a GUI application; no display is used.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QGuiApplication app(*argc, *argv);
    // QtSvg warns about every element it cannot read; thousands of lines would cost more than parsing.
    qInstallMessageHandler([](QtMsgType, const QMessageLogContext&, const QString&) {});
    zvfuzz::quietLog();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const zv::LogoSvgPicture picture = zv::LogoFileValidator::parse(bytes);
    if ((picture.check == zv::LogoFileCheck::ok) != (picture.renderer != nullptr)) __builtin_trap();
    if (picture.check != zv::LogoFileCheck::ok && picture.check != zv::LogoFileCheck::notSvg &&
        picture.check != zv::LogoFileCheck::tooLarge)
        __builtin_trap();
    if (!picture.renderer) return 0;
    const QSize box(260, 60);
    const QSizeF fitted = QSizeF(picture.renderer->defaultSize()).scaled(QSizeF(box), Qt::KeepAspectRatio);
    QImage image(box, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    picture.renderer->render(
        &painter,
        QRectF(QPointF((box.width() - fitted.width()) / 2, (box.height() - fitted.height()) / 2), fitted));
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(image.rect(), Qt::white);
    return 0;
}
