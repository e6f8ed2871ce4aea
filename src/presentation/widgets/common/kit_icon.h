#pragma once

#include <QColor>
#include <QPixmap>
#include <QRectF>
#include <QString>

class QPainter;

namespace zv {

// The icons of the shared controls: either a named glyph (Material icon names such as
// "info_outline", "view_in_ar", "receipt_long", "warning_rounded", "error_outline", "close",
// "settings", "camera_alt", "check", "add", "refresh", "play_arrow", "clear", "content_copy", "code",
// "system_update", "check_circle", "picture_in_picture_alt", "hourglass_empty", "folder_open", "folder",
// "image", "camera", "download", "upload", "tune", "watermark", "info", "palette", "description"), drawn from
// assets/svg/glyphs, or an SVG asset under assets/svg, both tinted in one colour.
class KitIcon {
public:
    // Folder holding the SVG assets: the program's data/app_assets/assets/svg, unless overridden.
    static QString svgFolder();
    static void setSvgFolder(const QString& folder);
    static QString svgPath(const QString& svgName);
    static bool svgExists(const QString& svgName);

    // An SVG asset fitted (contain, centred) into rect and tinted; a broken-image mark in the
    // tint (grey without one) when the asset cannot be loaded.
    static void paintSvg(QPainter& p, const QRectF& rect, const QString& svgName, const QColor& color);
    // A glyph fitted (square, centred) into rect; a name without a drawing shows its initial in a
    // rounded frame.
    static void paintGlyph(QPainter& p, const QRectF& rect, const QString& glyph, const QColor& color);
    // svgName wins over glyph when both are given.
    static void paint(QPainter& p, const QRectF& rect, const QString& glyph, const QString& svgName,
                      const QColor& color);
    static QPixmap pixmap(const QString& glyph, const QString& svgName, const QColor& color, int size,
                          qreal devicePixelRatio = 1.0);
};

}  // namespace zv
