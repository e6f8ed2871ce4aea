#pragma once

#include <cstdint>

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace zv {

class TextureRegistry;

// Shows the newest frame of a texture, aspect-fit and centred on a black background; redraws when
// the texture marks a frame. Draws with QPainter. The texture is asked for frames at the view's
// device-pixel size; a frame of that size is drawn 1:1, without scaling or copying.
class TextureView : public QWidget {
    Q_OBJECT
public:
    TextureView(TextureRegistry& registry, int64_t textureId = -1, QWidget* parent = nullptr);

    void setTextureId(int64_t id);
    int64_t textureId() const { return textureId_; }
    // The image drawn last (null before the first frame), at the size drawn, sharing the texture's
    // pixels; whoever keeps it longer than a paint holds one of the texture's frames.
    const QImage& lastFrame() const { return lastFrame_; }
    int framesDrawn() const { return framesDrawn_; }

protected:
    QSize deviceSize() const;
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<TextureRegistry> registry_;
    int64_t textureId_ = -1;
    QImage lastFrame_;
    int framesDrawn_ = 0;
};

}  // namespace zv
