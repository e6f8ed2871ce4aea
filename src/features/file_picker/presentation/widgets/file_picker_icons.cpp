/*
 * Turns built-in SVG text into icons: the outline is picked by kind, coloured by text replacement,
 * then rasterised at two pixel densities that go into one QIcon.
 */
#include "features/file_picker/presentation/widgets/file_picker_icons.h"

#include <QPainter>
#include <QPixmap>
#include <QSvgRenderer>

namespace zv {
namespace {

// 24 x 24 outlines; "currentColor" is replaced with the wanted colour.
const char* outline(FilePickerIcon kind) {
    switch (kind) {
        case FilePickerIcon::folder:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="currentColor" d="M3 5.5A1.5 1.5 0 0 1 4.5 4h5l2 2.5h8A1.5 1.5 0 0 1 21 8v10.5a1.5 1.5 0 0 1-1.5 1.5h-15A1.5 1.5 0 0 1 3 18.5z"/></svg>)";
        case FilePickerIcon::file:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="none" stroke="currentColor" stroke-width="1.8" stroke-linejoin="round" d="M6 3h8l4 4v14H6z M14 3v4h4"/><path stroke="currentColor" stroke-width="1.5" d="M9 12h6M9 15.5h6"/></svg>)";
        case FilePickerIcon::up:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" stroke-linejoin="round" d="M12 20V5M5.5 11.5 12 5l6.5 6.5"/></svg>)";
        case FilePickerIcon::close:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><path fill="none" stroke="currentColor" stroke-width="2.4" stroke-linecap="round" d="M6 6l12 12M18 6 6 18"/></svg>)";
        case FilePickerIcon::error:
            return R"(<svg xmlns="http://www.w3.org/2000/svg" viewBox="0 0 24 24"><circle cx="12" cy="12" r="9.5" fill="none" stroke="currentColor" stroke-width="2"/><path stroke="currentColor" stroke-width="2.4" stroke-linecap="round" d="M12 7v6.5M12 16.8v.2"/></svg>)";
    }
    // Reached just for a value outside the enum; the empty text gives the renderer nothing to
    // draw, so the icon stays transparent.
    return "";
}

QPixmap render(FilePickerIcon kind, const QColor& color, int size, qreal dpr) {
    QByteArray svg(outline(kind));
    // HexRgb leaves out the alpha, which the painter's opacity puts back below.
    svg.replace("currentColor", color.name(QColor::HexRgb).toLatin1());
    QSvgRenderer renderer(svg);
    // Size is in logical pixels: 20 at a ratio of 2.0 allocates 40 x 40 device pixels. The ratio
    // has to be set before the painter opens, so that the 20 x 20 target rectangle covers the
    // whole pixmap.
    QPixmap pm(QSize(size, size) * dpr);
    pm.setDevicePixelRatio(dpr);
    // A new pixmap's content is undefined, so it is cleared before anything is drawn.
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    p.setOpacity(color.alphaF());
    renderer.render(&p, QRectF(0, 0, size, size));
    return pm;
}

}  // namespace

QIcon filePickerIcon(FilePickerIcon kind, const QColor& color, int size) {
    QIcon icon;
    // Both densities are stored so that QIcon can choose the sharper one on a high-density screen.
    icon.addPixmap(render(kind, color, size, 1.0));
    icon.addPixmap(render(kind, color, size, 2.0));
    return icon;
}

}  // namespace zv
