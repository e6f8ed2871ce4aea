#pragma once

#include <QWidget>

#include "core/di/provider_container.h"
#include "features/bralix/presentation/providers/bralix_encoder_config_applier.h"

class QLabel;
class QStackedLayout;

namespace zv {

class BralixDeviceStateNotifier;
class BusySpinner;
class ThemedDropdown;

// The workspace panel "Encoder Config" for the selected Bralix camera: resolution, frame rate and
// codec, each a drop-down derived from the camera's entry in the Bralix state. A choice is applied
// in the background (stop, change, grid sync, restart); the drop-downs stay enabled meanwhile.
class BralixEncoderConfigContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDropdownHeight = 45;
    static constexpr int kResolutionWidth = 185;
    static constexpr int kFramerateWidth = 115;
    static constexpr int kCodecWidth = 150;

    explicit BralixEncoderConfigContent(ProviderContainer& container, QWidget* parent = nullptr);
    ~BralixEncoderConfigContent() override;

    // The page on show: the no-device text, the spinner, the failure text or the form.
    QWidget* currentPage() const;
    ThemedDropdown* resolutionDropdown() const { return resolution_; }
    ThemedDropdown* framerateDropdown() const { return framerate_; }
    ThemedDropdown* codecDropdown() const { return codec_; }
    QLabel* framerateLabel() const { return framerateLabel_; }

private:
    void render();
    void chooseResolution(int index);
    void chooseFramerate(int index);
    void chooseCodec(int index);

    void apply(const QString& ip, const BralixEncoderChange& change);

    ProviderContainer& container_;
    BralixDeviceStateNotifier& selected_;
    QStackedLayout* pages_ = nullptr;
    QWidget* noDevicePage_ = nullptr;
    QWidget* loadingPage_ = nullptr;
    BusySpinner* spinner_ = nullptr;
    QWidget* failedPage_ = nullptr;
    QWidget* formPage_ = nullptr;
    ThemedDropdown* resolution_ = nullptr;
    QLabel* framerateLabel_ = nullptr;
    ThemedDropdown* framerate_ = nullptr;
    ThemedDropdown* codec_ = nullptr;
    // What the drop-downs offer now, for turning a chosen index back into a value.
    QStringList resolutionKeys_;
    QList<int> framerates_;
    QStringList codecNames_;
};

}  // namespace zv
