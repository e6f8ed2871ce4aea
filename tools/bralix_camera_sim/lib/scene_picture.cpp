/*
 * Paints one frame of the simulated camera into the caller's I420 buffer, using nothing but filled
 * rectangles. drawScenePicture wraps the buffer in a Canvas, then paints background, objects,
 * landmark points, reported boxes and the text panels in that order; later fills cover earlier
 * ones, so the order of calls is the stacking order. Shapes, outlines and font pixels all end in
 * Canvas::fill, which clips, so callers may pass coordinates that lie outside the picture. No
 * state is kept between calls: the content passed in, above all its time, decides what is drawn.
 */
#include "scene_picture.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "bitmap_font.h"
#include "inference_events.h"

namespace bralixsim {

namespace {

// Planes of an I420 picture with clipping drawing primitives. Chroma covers 2 x 2 pixels, so
// colours are exact inside shapes and blend at odd edges, as in any 4:2:0 picture.
class Canvas {
public:
    // Borrows the buffer, which must hold i420Size(width, height) bytes and outlive the canvas.
    // For 5 x 3 pixels Y takes 15 bytes, U starts at 15 with 3 x 2 bytes, and V starts at 21.
    Canvas(uint8_t* data, int width, int height)
        : w_(width),
          h_(height),
          cw_((width + 1) / 2),
          ch_((height + 1) / 2),
          y_(data),
          u_(data + qsizetype(w_) * h_),
          v_(u_ + qsizetype(cw_) * ch_) {}

    int width() const { return w_; }
    int height() const { return h_; }

    // The rectangle is half open: x1 and y1 are the first column and row not painted.
    void fill(int x0, int y0, int x1, int y1, Yuv c) {
        x0 = std::clamp(x0, 0, w_);
        x1 = std::clamp(x1, 0, w_);
        y0 = std::clamp(y0, 0, h_);
        y1 = std::clamp(y1, 0, h_);
        // Also catches reversed corners; a negative width cast to size_t would make memset run far
        // past the buffer.
        if (x0 >= x1 || y0 >= y1) return;
        for (int y = y0; y < y1; ++y) std::memset(y_ + qsizetype(y) * w_ + x0, c.y, size_t(x1 - x0));
        // Rounds outwards, so that a chroma sample touched by one pixel is coloured too. Columns 3
        // to 6 give samples 1 and 2, which tints column 2 as well. The end can't pass the chroma
        // plane, because x1 is at most w_ and cw_ is rounded up the same way.
        const int cx0 = x0 / 2, cx1 = (x1 + 1) / 2, cy0 = y0 / 2, cy1 = (y1 + 1) / 2;
        for (int y = cy0; y < cy1; ++y) {
            std::memset(u_ + qsizetype(y) * cw_ + cx0, c.u, size_t(cx1 - cx0));
            std::memset(v_ + qsizetype(y) * cw_ + cx0, c.v, size_t(cx1 - cx0));
        }
    }

    // A frame of the given thickness just inside the rectangle.
    void outline(int x0, int y0, int x1, int y1, int t, Yuv c) {
        // The four strips overlap in the corners, which does no harm as they share one colour.
        fill(x0, y0, x1, y0 + t, c);
        fill(x0, y1 - t, x1, y1, c);
        fill(x0, y0, x0 + t, y1, c);
        fill(x1 - t, y0, x1, y1, c);
    }

    // Text in the bitmap font, each font pixel a scale x scale block, on a padded background.
    // Answers the width used.
    int text(int x, int y, int scale, const QString& s, Yuv fg, Yuv bg) {
        // Code points rather than UTF-16 units, so a character outside the basic plane takes one
        // cell instead of two.
        const QList<uint> codePoints = s.toUcs4();
        const int pad = scale * 2;
        const int width = int(codePoints.size()) * kGlyphWidth * scale + 2 * pad;
        fill(x, y, x + width, y + kGlyphHeight * scale + 2 * pad, bg);
        int cx = x + pad;
        for (uint code : codePoints) {
            const unsigned char* rows = glyphRows(char32_t(code));
            for (int row = 0; row < kGlyphHeight; ++row) {
                for (int col = 0; col < kGlyphWidth; ++col) {
                    // The top bit of a row byte is the leftmost pixel, so one byte can describe a
                    // glyph at most 8 pixels wide.
                    if (rows[row] & (0x80 >> col)) {
                        const int px = cx + col * scale, py = y + pad + row * scale;
                        fill(px, py, px + scale, py + scale, fg);
                    }
                }
            }
            cx += kGlyphWidth * scale;
        }
        return width;
    }

    // Height of the background that text() paints: the glyph plus its padding of 2 * scale above
    // and below. It has to change together with pad there, or stacked panels overlap or leave
    // gaps.
    static int textHeight(int scale) { return kGlyphHeight * scale + 4 * scale; }

private:
    // The constructor's initialisers read earlier members, and members are initialised in the
    // order declared here, so sizes must stay before the planes and u_ before v_.
    int w_, h_, cw_, ch_;
    uint8_t* y_;
    uint8_t* u_;
    uint8_t* v_;
};

// Rounds to the nearest pixel, halves away from zero. Shapes and their boxes both use it, so their
// edges meet.
int px(double v) { return int(std::lround(v)); }

// The backdrop: a dusk gradient, a floor, and posts that scroll by, so that every picture differs
// from the one a second before even when nothing else moves.
void drawBackground(Canvas& c, qint64 timeMs) {
    const int w = c.width(), h = c.height();
    const int horizon = h * 2 / 3;
    // Bands of two rows match the height of a chroma sample, so each band keeps its own colour.
    // With an odd horizon the last band runs one row too low, and the floor painted next covers
    // it.
    for (int y = 0; y < horizon; y += 2) {
        const double t = double(y) / std::max(1, horizon);
        c.fill(0, y, w, y + 2, yuvOf(int(20 + 30 * t), int(40 + 70 * t), int(90 + 60 * t)));
    }
    c.fill(0, horizon, w, h, yuvOf(60, 62, 58));
    // The minimum of 16 keeps the loop steps below above zero on tiny pictures.
    const int spacing = std::max(16, w / 10);
    const int postWidth = std::max(2, w / 160);
    // At a width of 1280 the spacing is 128, so 500 ms gives an offset of 32 and 2000 ms wraps
    // back to 0.
    const int offset = int((timeMs * spacing / 2000) % spacing);  // one spacing every two seconds
    // Begins one spacing left of the picture, so that posts slide in at the edge without leaving a
    // gap.
    for (int x = -spacing + offset; x < w; x += spacing)
        c.fill(x, horizon - h / 8, x + postWidth, horizon + h / 40, yuvOf(150, 150, 140));
    for (int x = -spacing + offset; x < w; x += spacing / 2)
        c.fill(x, horizon + h / 10, x + spacing / 5, horizon + h / 10 + std::max(2, h / 120),
               yuvOf(200, 190, 90));
}

QString confidenceText(double confidence) { return QString::number(confidence, 'f', 2); }

// The metadata type picks the shape first; the label counts only for the remaining types, where
// whatever is not a car is drawn as a standing figure.
void drawObject(Canvas& c, const SceneObject& o, const QString& type) {
    const int x0 = px(o.x), y0 = px(o.y), x1 = px(o.x + o.w), y1 = px(o.y + o.h);
    if (type == "landmarks") {
        c.fill(x0, y0, x1, y1, yuvOf(225, 180, 150));
        c.fill(x0, y0, x1, y0 + (y1 - y0) / 6, yuvOf(70, 50, 35));  // hair
    } else if (type == "classification") {
        c.fill(x0, y0, x1, y1, yuvOf(150, 120, 90));
        // The ears stand above y0, outside the object's own rectangle.
        const int ear = (x1 - x0) / 5;
        c.fill(x0, y0 - ear, x0 + ear, y0, yuvOf(150, 120, 90));
        c.fill(x1 - ear, y0 - ear, x1, y0, yuvOf(150, 120, 90));
    } else if (o.label == "car") {
        // In a car 60 pixels high the cabin covers rows 0 to 20, the body 20 to 50 and the wheels
        // 40 to 60; the wheels come last so that they show in front of the body.
        c.fill(x0, y0 + (y1 - y0) / 3, x1, y1 - (y1 - y0) / 6, yuvOf(200, 40, 40));
        c.fill(x0 + (x1 - x0) / 5, y0, x1 - (x1 - x0) / 5, y0 + (y1 - y0) / 3, yuvOf(170, 30, 30));
        const int wheel = (y1 - y0) / 3;
        c.fill(x0 + wheel / 2, y1 - wheel, x0 + wheel * 3 / 2, y1, yuvOf(20, 20, 20));
        c.fill(x1 - wheel * 3 / 2, y1 - wheel, x1 - wheel / 2, y1, yuvOf(20, 20, 20));
    } else {
        const int head = (x1 - x0) / 3;
        const int mid = (x0 + x1) / 2;
        c.fill(mid - head / 2, y0, mid + head / 2, y0 + head, yuvOf(230, 190, 160));
        c.fill(x0, y0 + head, x1, y0 + (y1 - y0) * 3 / 5, yuvOf(50, 90, 200));
        c.fill(x0 + (x1 - x0) / 6, y0 + (y1 - y0) * 3 / 5, x1 - (x1 - x0) / 6, y1, yuvOf(40, 40, 70));
    }
}

}  // namespace

// Expects components from 0 to 255. Black becomes (16, 128, 128) and white (235, 128, 128); the
// clamp stops values from wrapping in uint8_t if an input lies outside that range.
Yuv yuvOf(int r, int g, int b) {
    // BT.601, limited range: what the encoders and players assume for this picture.
    auto clamp = [](double v) { return uint8_t(std::clamp(int(std::lround(v)), 0, 255)); };
    return {clamp(16 + (65.481 * r + 128.553 * g + 24.966 * b) / 255),
            clamp(128 + (-37.797 * r - 74.203 * g + 112.0 * b) / 255),
            clamp(128 + (112.0 * r - 93.786 * g - 18.214 * b) / 255)};
}

qsizetype i420Size(int width, int height) {
    // Widened before multiplying, so a large picture can't overflow int. 5 x 3 pixels need 15 + 2
    // * 6 = 27 bytes.
    return qsizetype(width) * height + 2 * qsizetype((width + 1) / 2) * ((height + 1) / 2);
}

void drawScenePicture(uint8_t* i420, const PictureContent& shown) {
    Canvas c(i420, shown.width, shown.height);
    drawBackground(c, shown.timeMs);

    // Without a metadata type the scene still needs one to place its objects; reported below
    // remembers that no boxes belong to it.
    const QString type = shown.metadataType.isEmpty() ? QString("detection") : shown.metadataType;
    const Scene scene = sceneAt(type, shown.timeMs, shown.width, shown.height);
    const bool reported = !shown.metadataType.isEmpty();
    // Text and lines grow with the picture: a height of 1080 gives scale 4 and thickness 3, 720
    // gives 2 and 2.
    const int scale = std::max(1, shown.height / 270);
    const int thickness = std::max(2, shown.height / 360);
    const Yuv box = yuvOf(kBoxRgb[0], kBoxRgb[1], kBoxRgb[2]);
    const Yuv black = yuvOf(0, 0, 0), white = yuvOf(255, 255, 255);

    for (const SceneObject& o : scene.objects) drawObject(c, o, type);
    for (const ScenePoint& p : scene.landmarks) {
        const int r = std::max(2, shown.height / 200);
        // The black square is one pixel larger on each side, so the white point stays visible on
        // light skin.
        c.fill(px(p.x) - r - 1, px(p.y) - r - 1, px(p.x) + r + 1, px(p.y) + r + 1, black);
        c.fill(px(p.x) - r, px(p.y) - r, px(p.x) + r, px(p.y) + r, white);
    }
    if (reported) {
        if (!scene.topK.isEmpty()) {
            const SceneObject& top = scene.topK.first();
            c.text(shown.width / 40, shown.height - Canvas::textHeight(scale) - shown.height / 40, scale,
                   top.label + " " + confidenceText(top.confidence), black, box);
        }
        for (const SceneObject& o : scene.objects) {
            if (!scene.topK.isEmpty()) break;  // classification: no boxes
            const int x0 = px(o.x), y0 = px(o.y), x1 = px(o.x + o.w), y1 = px(o.y + o.h);
            c.outline(x0, y0, x1, y1, thickness, box);
            const int labelScale = std::max(1, scale / 2);
            // The label sits on top of the box; for a box near the upper edge it is held at row 0
            // and then covers part of the box instead.
            c.text(x0, std::max(0, y0 - Canvas::textHeight(labelScale)), labelScale,
                   o.label + " " + confidenceText(o.confidence), black, box);
        }
    }

    const Yuv panel = yuvOf(10, 10, 20);
    const int margin = shown.width / 60;
    int y = margin;
    c.text(margin, y, scale * 2, QString("frame %1").arg(shown.frameNumber), white, panel);
    y += Canvas::textHeight(scale * 2);
    c.text(margin, y, scale, shown.deviceName, white, panel);
    y += Canvas::textHeight(scale);
    c.text(margin, y, std::max(1, scale / 2),
           QString("%1x%2 @%3 %4").arg(shown.width).arg(shown.height).arg(shown.framerate).arg(shown.codec),
           white, panel);
    // The second modulo brings times before the epoch into the day as well: -1 becomes
    // 23:59:59.999.
    const qint64 ms = ((shown.timeMs % 86'400'000) + 86'400'000) % 86'400'000;
    const QString clock = QString("%1:%2:%3.%4 UTC")
                              .arg(ms / 3'600'000, 2, 10, QChar('0'))
                              .arg(ms / 60'000 % 60, 2, 10, QChar('0'))
                              .arg(ms / 1000 % 60, 2, 10, QChar('0'))
                              .arg(ms % 1000, 3, 10, QChar('0'));
    // Must equal the width text() works out, with 4 * scale for the padding on both sides, or the
    // clock is no longer aligned to the right margin.
    const int clockWidth = (int(clock.size()) * kGlyphWidth + 4) * scale;
    c.text(shown.width - margin - clockWidth, margin, scale, clock, white, panel);
}

}  // namespace bralixsim
