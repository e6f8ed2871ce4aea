#pragma once

#include <cstdint>

#include <QImage>
#include <QPointer>
#include <QWidget>

namespace zv {

class TextureRegistry;

// Shows the newest frame of a texture, aspect-fit and centred on a black background; redraws when
// the texture marks a frame. Draws with QPainter.
class TextureView : public QWidget {
    Q_OBJECT
public:
    TextureView(TextureRegistry& registry, int64_t textureId = -1, QWidget* parent = nullptr);

    void setTextureId(int64_t id);
    int64_t textureId() const { return textureId_; }
    // The image drawn last (null before the first frame).
    const QImage& lastFrame() const { return lastFrame_; }
    int framesDrawn() const { return framesDrawn_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QPointer<TextureRegistry> registry_;
    int64_t textureId_ = -1;
    QImage lastFrame_;
    int framesDrawn_ = 0;
};

}  // namespace zv
