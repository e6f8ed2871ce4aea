/*
 * Draws icons from two sources: named glyphs, looked up in a fixed table, and SVG files found by
 * name in a folder. paint chooses between them, and pixmap wraps paint for callers that need an
 * image. Glyphs go through glyphPixmap and Qt's pixmap cache, while paintSvg reads and renders its
 * file on each call. Both render in device pixels, which keeps icons sharp on scaled screens, and
 * both draw a visible mark for a name that has no drawing.
 */
#include "presentation/widgets/common/kit_icon.h"

#include <algorithm>
#include <optional>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QPixmapCache>
#include <QSvgRenderer>

#include "core/utils/svg_helper.h"

namespace zv {

namespace {
// A local static exists from its first use on, whatever the order of static initialisation.
QString& folderOverride() {
    static QString f;
    return f;
}

void paintBroken(QPainter& p, const QRectF& rect, const QColor& color) {
    // Six tenths of the shorter side: a rect of 40 by 40 gives a frame of 24 and a pen of 24 / 12
    // = 2. The pen is at least 1 wide.
    const qreal s = 0.6 * std::min(rect.width(), rect.height());
    QRectF r(0, 0, s, s);
    r.moveCenter(rect.center());
    p.save();
    p.setPen(QPen(color.isValid() ? color : QColor(Qt::gray), std::max<qreal>(1.0, s / 12)));
    p.setBrush(Qt::NoBrush);
    p.drawRect(r);
    QPainterPath crack;
    crack.moveTo(r.left(), r.center().y());
    crack.lineTo(r.center().x() - s / 6, r.top() + s / 3);
    crack.lineTo(r.center().x() + s / 6, r.bottom() - s / 3);
    crack.lineTo(r.right(), r.center().y());
    p.drawPath(crack);
    p.restore();
}

// The glyphs' drawings below assets/svg, tinted in the glyph's colour, and what is drawn over one
// in its own colours.
struct GlyphAssets {
    const char* tinted;
    // Null when nothing goes on top.
    const char* overlay = nullptr;
};

// Built on the first call and unchanged after that, so pointers and iterators into it stay valid.
// Two names may share a drawing, as warning and warning_rounded do.
const QHash<QString, GlyphAssets>& glyphAssets() {
    static const QHash<QString, GlyphAssets> assets{
        {QStringLiteral("info_outline"), {"glyphs/info_outline"}},
        {QStringLiteral("error_outline"), {"glyphs/error_outline"}},
        {QStringLiteral("warning"), {"glyphs/warning", "glyphs/warning_mark"}},
        {QStringLiteral("warning_rounded"), {"glyphs/warning", "glyphs/warning_mark"}},
        {QStringLiteral("receipt_long"), {"glyphs/receipt_long"}},
        {QStringLiteral("view_in_ar"), {"glyphs/view_in_ar"}},
        {QStringLiteral("close"), {"glyphs/close"}},
        {QStringLiteral("picture_in_picture_alt"), {"glyphs/picture_in_picture_alt"}},
        {QStringLiteral("add"), {"glyphs/add"}},
        {QStringLiteral("check"), {"glyphs/check"}},
        {QStringLiteral("edit"), {"glyphs/edit"}},
        {QStringLiteral("refresh"), {"glyphs/refresh"}},
        {QStringLiteral("settings"), {"glyphs/settings"}},
        {QStringLiteral("hourglass_empty"), {"glyphs/hourglass_empty"}},
        {QStringLiteral("folder_open"), {"glyphs/folder_open"}},
        {QStringLiteral("folder"), {"glyphs/folder"}},
        {QStringLiteral("image"), {"glyphs/image"}},
        {QStringLiteral("camera"), {"glyphs/camera"}},
        {QStringLiteral("camera_alt"), {"glyphs/camera_alt"}},
        {QStringLiteral("play_arrow"), {"glyphs/play_arrow"}},
        {QStringLiteral("clear"), {"glyphs/clear"}},
        {QStringLiteral("content_copy"), {"glyphs/content_copy"}},
        {QStringLiteral("code"), {"glyphs/code"}},
        {QStringLiteral("check_circle"), {"glyphs/check_circle"}},
        {QStringLiteral("arrow_back_ios"), {"glyphs/arrow_back_ios"}},
        {QStringLiteral("arrow_forward_ios"), {"glyphs/arrow_forward_ios"}},
        {QStringLiteral("system_update"), {"glyphs/system_update"}},
        {QStringLiteral("analytics"), {"glyphs/analytics"}},
        {QStringLiteral("download"), {"glyphs/download"}},
        {QStringLiteral("upload"), {"glyphs/upload"}},
        {QStringLiteral("tune"), {"glyphs/tune"}},
        {QStringLiteral("watermark"), {"glyphs/watermark"}},
        {QStringLiteral("info"), {"glyphs/info"}},
        {QStringLiteral("palette"), {"glyphs/palette"}},
        {QStringLiteral("description"), {"glyphs/description"}},
    };
    return assets;
}

// Parsing an SVG on every paint would cost more than the paint: each asset, colour and size is
// rendered once and kept in the pixmap cache.
QPixmap glyphPixmap(const char* asset, std::optional<QColor> color, int pixels, qreal dpr) {
    // The key holds the size in device pixels and not the ratio, so 24 at ratio 2 and 48 at ratio
    // 1 share one entry.
    const QString key =
        QStringLiteral("zv_kit_glyph:%1:%2:%3")
            .arg(QLatin1String(asset), color ? color->name(QColor::HexArgb) : QStringLiteral("own"))
            .arg(pixels);
    QPixmap pixmap;
    if (!QPixmapCache::find(key, &pixmap)) {
        pixmap = SvgHelper::renderSvg(QLatin1String(asset), color, QSize(pixels, pixels));
        QPixmapCache::insert(key, pixmap);
    }
    // Set after the lookup because the cached entry may serve another ratio; changing it detaches
    // this copy and leaves the entry as it was.
    pixmap.setDevicePixelRatio(dpr);
    return pixmap;
}

// A name without a drawing: its initial in a rounded frame, so that it shows.
void paintUnknownGlyph(QPainter& p, const QRectF& rect, const QString& glyph, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(rect.width(), rect.height());
    QRectF box(0, 0, s, s);
    box.moveCenter(rect.center());
    p.setPen(QPen(color, std::max<qreal>(1.0, s / 12), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(s * 0.12, s * 0.12, -s * 0.12, -s * 0.12);
    p.drawRoundedRect(inner, s * 0.15, s * 0.15);
    QFont f = p.font();
    // Half the side, 12 for a glyph of 24, but at least 6 pixels.
    f.setPixelSize(std::max(6, int(s * 0.5)));
    f.setBold(true);
    p.setFont(f);
    p.drawText(inner, Qt::AlignCenter, glyph.left(1).toUpper());
    p.restore();
}
}  // namespace

QString KitIcon::svgFolder() {
    // An empty override counts as none, so passing an empty string to setSvgFolder brings the
    // default folder back.
    if (!folderOverride().isEmpty()) return folderOverride();
    return QCoreApplication::applicationDirPath() + QStringLiteral("/data/app_assets/assets/svg");
}

void KitIcon::setSvgFolder(const QString& folder) { folderOverride() = folder; }

QString KitIcon::svgPath(const QString& svgName) {
    return svgFolder() + QLatin1Char('/') + svgName + QStringLiteral(".svg");
}

bool KitIcon::svgExists(const QString& svgName) { return QFileInfo::exists(svgPath(svgName)); }

void KitIcon::paintSvg(QPainter& p, const QRectF& rect, const QString& svgName, const QColor& color) {
    QSvgRenderer renderer(svgPath(svgName));
    if (!renderer.isValid() || rect.isEmpty()) {
        paintBroken(p, rect, color);
        return;
    }
    QSizeF natural = renderer.defaultSize();
    // A drawing with no usable size of its own takes the rect's proportions.
    if (natural.isEmpty()) natural = rect.size();
    // A 24 by 12 drawing in a 48 by 48 rect becomes 48 by 24 and is centred, leaving 12 above and
    // below.
    const QSizeF fitted = natural.scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(rect.center());
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    // At least one pixel each way, since a QImage with a side of 0 is null and cannot be painted
    // on.
    QImage img((target.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        // The block ends this painter before the image is used below.
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        renderer.render(&ip, QRectF(QPointF(0, 0), QSizeF(img.size())));
        if (color.isValid()) {
            // SourceIn keeps the drawing's alpha and replaces its colours, so soft edges survive;
            // an invalid colour leaves the drawing as it is.
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(img.rect(), color);
        }
    }
    // Set only after rendering. With the ratio already in place the inner painter would count in
    // logical units, and a target of img.size() would overshoot the image.
    img.setDevicePixelRatio(dpr);
    p.drawImage(target.topLeft(), img);
}

void KitIcon::paintGlyph(QPainter& p, const QRectF& rect, const QString& glyph, const QColor& color) {
    const auto found = glyphAssets().constFind(glyph);
    if (found == glyphAssets().constEnd()) {
        paintUnknownGlyph(p, rect, glyph, color);
        return;
    }
    const qreal side = std::min(rect.width(), rect.height());
    QRectF box(0, 0, side, side);
    box.moveCenter(rect.center());
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    const int pixels = qRound(side * dpr);
    if (pixels <= 0) return;
    p.drawPixmap(box.topLeft(), glyphPixmap(found->tinted, color, pixels, dpr));
    if (found->overlay) p.drawPixmap(box.topLeft(), glyphPixmap(found->overlay, std::nullopt, pixels, dpr));
}

void KitIcon::paint(QPainter& p, const QRectF& rect, const QString& glyph, const QString& svgName,
                    const QColor& color) {
    // The SVG name wins when both are given; with neither, nothing is painted.
    if (!svgName.isEmpty()) {
        paintSvg(p, rect, svgName, color);
    } else if (!glyph.isEmpty()) {
        paintGlyph(p, rect, glyph, color);
    }
}

QPixmap KitIcon::pixmap(const QString& glyph, const QString& svgName, const QColor& color, int size,
                        qreal devicePixelRatio) {
    // Size 16 at ratio 1.5 gives 24 device pixels. The ratio is set before painting so that the
    // rect passed to paint can stay in logical units.
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size), glyph, svgName, color);
    return pm;
}

}  // namespace zv
