#include "presentation/widgets/common/kit_icon.h"

#include <cmath>

#include <QCoreApplication>
#include <QFileInfo>
#include <QHash>
#include <QImage>
#include <QPainter>
#include <QPainterPath>
#include <QSvgRenderer>

namespace zv {

namespace {
QString& folderOverride() {
    static QString f;
    return f;
}

void paintBroken(QPainter& p, const QRectF& rect, const QColor& color) {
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
}  // namespace

QString KitIcon::svgFolder() {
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
    if (natural.isEmpty()) natural = rect.size();
    const QSizeF fitted = natural.scaled(rect.size(), Qt::KeepAspectRatio);
    QRectF target(QPointF(0, 0), fitted);
    target.moveCenter(rect.center());
    const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
    QImage img((target.size() * dpr).toSize().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    img.fill(Qt::transparent);
    {
        QPainter ip(&img);
        ip.setRenderHint(QPainter::Antialiasing);
        renderer.render(&ip, QRectF(QPointF(0, 0), QSizeF(img.size())));
        if (color.isValid()) {
            ip.setCompositionMode(QPainter::CompositionMode_SourceIn);
            ip.fillRect(img.rect(), color);
        }
    }
    img.setDevicePixelRatio(dpr);
    p.drawImage(target.topLeft(), img);
}

void KitIcon::paintGlyph(QPainter& p, const QRectF& rect, const QString& glyph, const QColor& color) {
    p.save();
    p.setRenderHint(QPainter::Antialiasing);
    const qreal s = std::min(rect.width(), rect.height());
    QRectF box(0, 0, s, s);
    box.moveCenter(rect.center());
    const QPointF c = box.center();
    const qreal stroke = std::max<qreal>(1.0, s / 12);
    QPen pen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    const QRectF inner = box.adjusted(s * 0.12, s * 0.12, -s * 0.12, -s * 0.12);

    if (glyph == QLatin1String("info_outline") || glyph == QLatin1String("error_outline")) {
        p.drawEllipse(inner);
        const bool info = glyph == QLatin1String("info_outline");
        const qreal top = info ? c.y() - s * 0.05 : c.y() - s * 0.22;
        const qreal bottom = info ? c.y() + s * 0.22 : c.y() + s * 0.05;
        p.drawLine(QPointF(c.x(), top), QPointF(c.x(), bottom));
        p.setBrush(color);
        p.setPen(Qt::NoPen);
        const qreal dotY = info ? c.y() - s * 0.2 : c.y() + s * 0.2;
        p.drawEllipse(QPointF(c.x(), dotY), stroke * 0.7, stroke * 0.7);
    } else if (glyph == QLatin1String("warning_rounded") || glyph == QLatin1String("warning")) {
        QPainterPath tri;
        tri.moveTo(c.x(), inner.top());
        tri.lineTo(inner.right(), inner.bottom() - s * 0.06);
        tri.lineTo(inner.left(), inner.bottom() - s * 0.06);
        tri.closeSubpath();
        p.setBrush(color);
        p.setPen(QPen(color, stroke, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        p.drawPath(tri);
        QColor cut = Qt::black;
        cut.setAlpha(200);
        p.setPen(QPen(cut, stroke, Qt::SolidLine, Qt::RoundCap));
        p.drawLine(QPointF(c.x(), c.y() - s * 0.1), QPointF(c.x(), c.y() + s * 0.12));
        p.drawPoint(QPointF(c.x(), c.y() + s * 0.25));
    } else if (glyph == QLatin1String("receipt_long")) {
        const QRectF page = inner.adjusted(s * 0.1, 0, -s * 0.1, 0);
        QPainterPath path;
        path.moveTo(page.bottomLeft());
        path.lineTo(page.topLeft());
        const int teeth = 4;
        for (int i = 1; i <= teeth; ++i) {
            const qreal x = page.left() + page.width() * i / teeth;
            path.lineTo(x - page.width() / teeth / 2, page.top() + s * 0.06);
            path.lineTo(x, page.top());
        }
        path.lineTo(page.bottomRight());
        path.closeSubpath();
        p.drawPath(path);
        for (int i = 0; i < 3; ++i) {
            const qreal y = page.top() + page.height() * (0.35 + 0.2 * i);
            p.drawLine(QPointF(page.left() + s * 0.1, y), QPointF(page.right() - s * 0.1, y));
        }
    } else if (glyph == QLatin1String("view_in_ar")) {
        // A cube in a frame of corner brackets.
        const qreal k = s * 0.18;
        const QRectF f = inner;
        p.drawLine(f.topLeft(), f.topLeft() + QPointF(k, 0));
        p.drawLine(f.topLeft(), f.topLeft() + QPointF(0, k));
        p.drawLine(f.topRight(), f.topRight() - QPointF(k, 0));
        p.drawLine(f.topRight(), f.topRight() + QPointF(0, k));
        p.drawLine(f.bottomLeft(), f.bottomLeft() + QPointF(k, 0));
        p.drawLine(f.bottomLeft(), f.bottomLeft() - QPointF(0, k));
        p.drawLine(f.bottomRight(), f.bottomRight() - QPointF(k, 0));
        p.drawLine(f.bottomRight(), f.bottomRight() - QPointF(0, k));
        const qreal r = s * 0.22;
        QPolygonF cube;
        cube << QPointF(c.x(), c.y() - r) << QPointF(c.x() + r, c.y() - r / 2)
             << QPointF(c.x() + r, c.y() + r / 2) << QPointF(c.x(), c.y() + r)
             << QPointF(c.x() - r, c.y() + r / 2) << QPointF(c.x() - r, c.y() - r / 2);
        p.drawPolygon(cube);
        p.drawLine(QPointF(c.x() - r, c.y() - r / 2), c);
        p.drawLine(QPointF(c.x() + r, c.y() - r / 2), c);
        p.drawLine(c, QPointF(c.x(), c.y() + r));
    } else if (glyph == QLatin1String("close")) {
        p.drawLine(inner.topLeft(), inner.bottomRight());
        p.drawLine(inner.topRight(), inner.bottomLeft());
    } else if (glyph == QLatin1String("picture_in_picture_alt")) {
        // A screen with a small filled window in its lower right corner.
        const QRectF screen = inner.adjusted(0, s * 0.08, 0, -s * 0.08);
        p.drawRoundedRect(screen, s * 0.06, s * 0.06);
        const QRectF small(screen.center().x() + s * 0.02, screen.center().y() + s * 0.02,
                           screen.width() * 0.36, screen.height() * 0.32);
        p.fillRect(small, color);
    } else if (glyph == QLatin1String("add")) {
        p.drawLine(QPointF(c.x(), inner.top()), QPointF(c.x(), inner.bottom()));
        p.drawLine(QPointF(inner.left(), c.y()), QPointF(inner.right(), c.y()));
    } else if (glyph == QLatin1String("check")) {
        QPainterPath path;
        path.moveTo(inner.left(), c.y());
        path.lineTo(c.x() - s * 0.1, inner.bottom() - s * 0.15);
        path.lineTo(inner.right(), inner.top() + s * 0.15);
        p.drawPath(path);
    } else if (glyph == QLatin1String("edit")) {
        // A pen lying from bottom left to top right, its nib at the bottom.
        const QPointF nib(inner.left() + s * 0.04, inner.bottom() - s * 0.04);
        const QPointF top(inner.right() - s * 0.08, inner.top() + s * 0.08);
        const QPointF across(s * 0.09, s * 0.09);
        QPainterPath pen;
        pen.moveTo(nib);
        pen.lineTo(nib + QPointF(s * 0.02, -s * 0.2));
        pen.lineTo(top - QPointF(across.x(), -across.y()) + QPointF(0, 0));
        pen.lineTo(top);
        pen.lineTo(top + QPointF(across.x(), across.y()) - QPointF(0, 0));
        pen.lineTo(nib + QPointF(s * 0.2, -s * 0.02));
        pen.closeSubpath();
        p.drawPath(pen);
    } else if (glyph == QLatin1String("refresh")) {
        p.drawArc(inner, 60 * 16, 300 * 16);
        const QPointF tip(c.x() + inner.width() / 2 * std::cos(M_PI / 3),
                          c.y() - inner.height() / 2 * std::sin(M_PI / 3));
        p.drawLine(tip, tip + QPointF(s * 0.15, 0));
        p.drawLine(tip, tip + QPointF(0, -s * 0.15));
    } else if (glyph == QLatin1String("settings")) {
        p.drawEllipse(c, s * 0.14, s * 0.14);
        for (int i = 0; i < 8; ++i) {
            const qreal a = i * M_PI / 4;
            p.drawLine(QPointF(c.x() + std::cos(a) * s * 0.24, c.y() + std::sin(a) * s * 0.24),
                       QPointF(c.x() + std::cos(a) * s * 0.38, c.y() + std::sin(a) * s * 0.38));
        }
        p.drawEllipse(c, s * 0.26, s * 0.26);
    } else if (glyph == QLatin1String("hourglass_empty")) {
        const qreal w = s * 0.26;
        const QRectF glass(c.x() - w, inner.top() + s * 0.04, 2 * w, inner.height() - s * 0.08);
        p.drawLine(QPointF(glass.left() - s * 0.04, glass.top()),
                   QPointF(glass.right() + s * 0.04, glass.top()));
        p.drawLine(QPointF(glass.left() - s * 0.04, glass.bottom()),
                   QPointF(glass.right() + s * 0.04, glass.bottom()));
        QPainterPath sand;
        sand.moveTo(glass.topLeft());
        sand.lineTo(c.x() - s * 0.04, c.y());
        sand.lineTo(glass.bottomLeft());
        sand.moveTo(glass.topRight());
        sand.lineTo(c.x() + s * 0.04, c.y());
        sand.lineTo(glass.bottomRight());
        p.drawPath(sand);
    } else if (glyph == QLatin1String("folder_open")) {
        QPainterPath folder;
        folder.moveTo(inner.left(), inner.bottom() - s * 0.1);
        folder.lineTo(inner.left(), inner.top() + s * 0.12);
        folder.lineTo(inner.left() + s * 0.28, inner.top() + s * 0.12);
        folder.lineTo(inner.left() + s * 0.36, inner.top() + s * 0.22);
        folder.lineTo(inner.right() - s * 0.08, inner.top() + s * 0.22);
        folder.lineTo(inner.right() - s * 0.08, inner.top() + s * 0.34);
        p.drawPath(folder);
        QPainterPath flap;
        flap.moveTo(inner.left(), inner.bottom() - s * 0.1);
        flap.lineTo(inner.left() + s * 0.14, inner.top() + s * 0.34);
        flap.lineTo(inner.right(), inner.top() + s * 0.34);
        flap.lineTo(inner.right() - s * 0.14, inner.bottom() - s * 0.1);
        flap.closeSubpath();
        p.drawPath(flap);
    } else if (glyph == QLatin1String("image")) {
        p.drawRoundedRect(inner, s * 0.06, s * 0.06);
        QPainterPath hills;
        hills.moveTo(inner.left() + s * 0.08, inner.bottom() - s * 0.1);
        hills.lineTo(inner.left() + s * 0.3, c.y());
        hills.lineTo(inner.left() + s * 0.44, c.y() + s * 0.12);
        hills.lineTo(inner.left() + s * 0.56, c.y() - s * 0.04);
        hills.lineTo(inner.right() - s * 0.08, inner.bottom() - s * 0.1);
        hills.closeSubpath();
        p.drawPath(hills);
        p.drawEllipse(QPointF(inner.right() - s * 0.2, inner.top() + s * 0.2), s * 0.06, s * 0.06);
    } else if (glyph == QLatin1String("camera")) {
        // A lens in a ring.
        p.drawEllipse(c, s * 0.4, s * 0.4);
        p.drawEllipse(c, s * 0.18, s * 0.18);
        for (int i = 0; i < 6; ++i) {
            const qreal a = i * M_PI / 3;
            p.drawLine(QPointF(c.x() + std::cos(a) * s * 0.18, c.y() + std::sin(a) * s * 0.18),
                       QPointF(c.x() + std::cos(a + 0.9) * s * 0.4, c.y() + std::sin(a + 0.9) * s * 0.4));
        }
    } else if (glyph == QLatin1String("camera_alt")) {
        const QRectF body = inner.adjusted(0, s * 0.15, 0, -s * 0.05);
        p.drawRoundedRect(body, s * 0.06, s * 0.06);
        p.drawEllipse(body.center(), s * 0.16, s * 0.16);
        p.drawLine(QPointF(c.x() - s * 0.14, body.top()), QPointF(c.x() - s * 0.08, inner.top() + s * 0.05));
        p.drawLine(QPointF(c.x() - s * 0.08, inner.top() + s * 0.05),
                   QPointF(c.x() + s * 0.08, inner.top() + s * 0.05));
        p.drawLine(QPointF(c.x() + s * 0.08, inner.top() + s * 0.05), QPointF(c.x() + s * 0.14, body.top()));
    } else if (glyph == QLatin1String("play_arrow")) {
        QPainterPath tri;
        tri.moveTo(inner.left() + s * 0.16, inner.top() + s * 0.04);
        tri.lineTo(inner.right() - s * 0.06, c.y());
        tri.lineTo(inner.left() + s * 0.16, inner.bottom() - s * 0.04);
        tri.closeSubpath();
        p.setBrush(color);
        p.drawPath(tri);
    } else if (glyph == QLatin1String("clear")) {
        const QRectF x = inner.adjusted(s * 0.08, s * 0.08, -s * 0.08, -s * 0.08);
        p.drawLine(x.topLeft(), x.bottomRight());
        p.drawLine(x.topRight(), x.bottomLeft());
    } else if (glyph == QLatin1String("content_copy")) {
        const qreal w = inner.width() * 0.62;
        const qreal h = inner.height() * 0.72;
        p.drawRoundedRect(QRectF(inner.right() - w, inner.bottom() - h, w, h), s * 0.05, s * 0.05);
        QPainterPath back;
        back.moveTo(inner.left(), inner.top() + h - s * 0.02);
        back.lineTo(inner.left(), inner.top());
        back.lineTo(inner.left() + w - s * 0.02, inner.top());
        p.drawPath(back);
    } else if (glyph == QLatin1String("code")) {
        const qreal k = s * 0.2;
        p.drawLine(QPointF(inner.left() + k, c.y() - k), QPointF(inner.left(), c.y()));
        p.drawLine(QPointF(inner.left(), c.y()), QPointF(inner.left() + k, c.y() + k));
        p.drawLine(QPointF(inner.right() - k, c.y() - k), QPointF(inner.right(), c.y()));
        p.drawLine(QPointF(inner.right(), c.y()), QPointF(inner.right() - k, c.y() + k));
        p.drawLine(QPointF(c.x() + s * 0.07, inner.top() + s * 0.1),
                   QPointF(c.x() - s * 0.07, inner.bottom() - s * 0.1));
    } else if (glyph == QLatin1String("check_circle")) {
        p.drawEllipse(inner);
        QPainterPath tick;
        tick.moveTo(c.x() - s * 0.18, c.y());
        tick.lineTo(c.x() - s * 0.05, c.y() + s * 0.13);
        tick.lineTo(c.x() + s * 0.19, c.y() - s * 0.12);
        p.drawPath(tick);
    } else if (glyph == QLatin1String("arrow_back_ios") || glyph == QLatin1String("arrow_forward_ios")) {
        // A chevron, its point towards the direction.
        const qreal dx = glyph == QLatin1String("arrow_back_ios") ? -s * 0.16 : s * 0.16;
        QPainterPath chevron;
        chevron.moveTo(c.x() - dx, inner.top() + s * 0.06);
        chevron.lineTo(c.x() + dx, c.y());
        chevron.lineTo(c.x() - dx, inner.bottom() - s * 0.06);
        p.drawPath(chevron);
    } else if (glyph == QLatin1String("system_update")) {
        // A phone outline with a downward arrow inside.
        const QRectF phone(c.x() - s * 0.24, inner.top(), s * 0.48, inner.height());
        p.drawRoundedRect(phone, s * 0.06, s * 0.06);
        p.drawLine(QPointF(c.x(), c.y() - s * 0.2), QPointF(c.x(), c.y() + s * 0.14));
        QPainterPath head;
        head.moveTo(c.x() - s * 0.1, c.y() + s * 0.04);
        head.lineTo(c.x(), c.y() + s * 0.14);
        head.lineTo(c.x() + s * 0.1, c.y() + s * 0.04);
        p.drawPath(head);
    } else if (glyph == QLatin1String("analytics")) {
        // A rounded frame holding three rising bars.
        p.drawRoundedRect(inner, s * 0.08, s * 0.08);
        const qreal base = inner.bottom() - s * 0.16;
        const qreal step = inner.width() / 4;
        const qreal heights[] = {0.18, 0.38, 0.28};
        for (int i = 0; i < 3; ++i) {
            const qreal x = inner.left() + step * (i + 1);
            p.drawLine(QPointF(x, base), QPointF(x, base - s * heights[i]));
        }
    } else if (glyph == QLatin1String("download") || glyph == QLatin1String("upload")) {
        // An arrow into (or out of) a tray.
        const bool down = glyph == QLatin1String("download");
        const qreal trayTop = inner.bottom() - s * 0.22;
        QPainterPath tray;
        tray.moveTo(inner.left(), trayTop);
        tray.lineTo(inner.left(), inner.bottom());
        tray.lineTo(inner.right(), inner.bottom());
        tray.lineTo(inner.right(), trayTop);
        p.drawPath(tray);
        const qreal top = inner.top();
        const qreal bottom = inner.bottom() - s * 0.14;
        p.drawLine(QPointF(c.x(), top), QPointF(c.x(), bottom));
        const qreal tip = down ? bottom : top;
        const qreal back = down ? -s * 0.2 : s * 0.2;
        p.drawLine(QPointF(c.x(), tip), QPointF(c.x() - s * 0.2, tip + back));
        p.drawLine(QPointF(c.x(), tip), QPointF(c.x() + s * 0.2, tip + back));
    } else if (glyph == QLatin1String("folder")) {
        const QRectF body = inner.adjusted(0, s * 0.12, 0, -s * 0.06);
        QPainterPath folder;
        folder.moveTo(body.left(), body.bottom());
        folder.lineTo(body.left(), body.top());
        folder.lineTo(body.left() + body.width() * 0.38, body.top());
        folder.lineTo(body.left() + body.width() * 0.48, body.top() + s * 0.1);
        folder.lineTo(body.right(), body.top() + s * 0.1);
        folder.lineTo(body.right(), body.bottom());
        folder.closeSubpath();
        p.drawPath(folder);
        p.drawLine(QPointF(body.left(), body.top() + s * 0.24), QPointF(body.right(), body.top() + s * 0.24));
    } else {
        // Unknown glyph: its initial in a rounded frame, so a missing drawing is visible.
        p.drawRoundedRect(inner, s * 0.15, s * 0.15);
        QFont f = p.font();
        f.setPixelSize(std::max(6, int(s * 0.5)));
        f.setBold(true);
        p.setFont(f);
        p.drawText(inner, Qt::AlignCenter, glyph.left(1).toUpper());
    }
    p.restore();
}

void KitIcon::paint(QPainter& p, const QRectF& rect, const QString& glyph, const QString& svgName,
                    const QColor& color) {
    if (!svgName.isEmpty()) {
        paintSvg(p, rect, svgName, color);
    } else if (!glyph.isEmpty()) {
        paintGlyph(p, rect, glyph, color);
    }
}

QPixmap KitIcon::pixmap(const QString& glyph, const QString& svgName, const QColor& color, int size,
                        qreal devicePixelRatio) {
    QPixmap pm(QSize(size, size) * devicePixelRatio);
    pm.setDevicePixelRatio(devicePixelRatio);
    pm.fill(Qt::transparent);
    QPainter p(&pm);
    paint(p, QRectF(0, 0, size, size), glyph, svgName, color);
    return pm;
}

}  // namespace zv
