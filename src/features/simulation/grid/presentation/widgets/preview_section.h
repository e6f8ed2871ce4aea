#pragma once

#include <cstdint>
#include <memory>
#include <optional>

#include <QPointer>
#include <QString>
#include <QTimer>
#include <QWidget>

namespace zv {

class ProviderContainer;
class SimulationSlotEntity;
class SimulationSoftwareRenderingFrameNotifier;

// What a slot's preview shows; exactly one per build.
enum class SimulationPreviewKind { empty, rtsp, texture, software };

// The black picture area of a slot: its local camera's texture, its network camera's RTSP stream,
// or its latest software frame, fitted into the area with the picture's proportions. Each new picture
// of a streaming slot is reported to simulationSlotPicturesProvider. Changes in
// place: a new state of the same picture keeps the view that shows it, so a stream is not started
// again by another slot's change.
class PreviewSection : public QWidget {
    Q_OBJECT
public:
    // A network camera's picture that has not changed for this long counts as stopped (rate 0).
    static constexpr int kPictureStallMs = 1500;

    PreviewSection(ProviderContainer& container, std::shared_ptr<const SimulationSlotEntity> slot,
                   bool isStreaming, QWidget* parent = nullptr);
    ~PreviewSection() override;

    void setSlot(std::shared_ptr<const SimulationSlotEntity> slot, bool isStreaming);

    // "simulation-bralix-rtsp-<slot index>"
    static QString rtspTextureKey(int slotIndex);

    SimulationPreviewKind kind() const { return kind_; }
    double aspectRatio() const { return aspectRatio_; }
    // The RTSP address or texture the picture shows; none for the other kinds.
    const std::optional<QString>& rtspUrl() const { return rtspUrl_; }
    std::optional<std::int64_t> textureId() const { return textureId_; }
    // The view showing the picture; null when the area stays black.
    QWidget* picture() const { return picture_; }
    // Where the picture sits inside the area.
    QRect pictureGeometry() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void rebuild();
    void onFrameAvailable(qint64 textureId);
    void showNothing();
    void showRtsp(const QString& url);
    void showTexture(std::int64_t textureId);
    void showSoftware();
    void setPicture(QWidget* picture);
    void place();

    ProviderContainer& container_;
    std::shared_ptr<const SimulationSlotEntity> slot_;
    bool streaming_;
    SimulationSoftwareRenderingFrameNotifier& frame_;
    SimulationPreviewKind kind_ = SimulationPreviewKind::empty;
    double aspectRatio_ = 1;
    std::optional<QString> rtspUrl_;
    std::optional<std::int64_t> textureId_;
    QPointer<QWidget> picture_;
    QTimer pictureStall_;
};

}  // namespace zv
