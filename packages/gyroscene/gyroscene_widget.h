#pragma once

#include <cstdint>
#include <optional>

#include <QPointer>
#include <QWidget>

class QLabel;
class QProgressBar;
class QStackedLayout;

namespace zv {

class TextureRegistry;
class TextureView;

// Orientation angles are degrees, as the plug-in reads them.
struct GyrosceneWidgetParams {
    QString modelPath;
    int textureWidth = 800;
    int textureHeight = 600;
    double roll = 0, pitch = 0, yaw = 0;
    double quaternionX = 0, quaternionY = 0, quaternionZ = 0, quaternionW = 1;
    double baseRoll = 0, basePitch = 0, baseYaw = 0;
    double baseQuaternionX = 0, baseQuaternionY = 0, baseQuaternionZ = 0, baseQuaternionW = 1;
    double modelScale = 1.2;
    bool operator==(const GyrosceneWidgetParams&) const = default;
};

// Shows the plug-in's rendering of the IMU model. Creating it starts the viewer (texture, model,
// orientation, rendering); destroying it stops and disposes the viewer.
class GyrosceneWidget : public QWidget {
    Q_OBJECT
public:
    GyrosceneWidget(TextureRegistry& textures, GyrosceneWidgetParams params, QWidget* parent = nullptr);
    ~GyrosceneWidget() override;

    // New parameters: only the quaternions and the model scale reach a started viewer.
    void setParams(const GyrosceneWidgetParams& params);
    const GyrosceneWidgetParams& params() const { return params_; }

    std::optional<int64_t> textureId() const { return textureId_; }
    bool loading() const { return loading_; }
    std::optional<QString> errorMessage() const { return errorMessage_; }
    int generation() const { return generation_; }

signals:
    // Loading ended, with a texture shown or an error.
    void settled();

private:
    friend struct GyrosceneStart;
    bool mayChange(int generation) const { return !disposed_ && generation == generation_; }
    void setError(const QString& message);
    void setTextureId(int64_t id);
    void finishLoading();
    void rebuild();

    TextureRegistry& textures_;
    GyrosceneWidgetParams params_;
    std::optional<int64_t> textureId_;
    bool loading_ = true;
    std::optional<QString> errorMessage_;
    bool disposed_ = false;
    int generation_ = 0;

    QStackedLayout* stack_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QLabel* error_ = nullptr;
    QLabel* noTexture_ = nullptr;
    TextureView* view_ = nullptr;
};

}  // namespace zv
