#pragma once

#include <memory>

#include <QWidget>

#include "core/di/provider_container.h"

class QLabel;

namespace zv {

class LocalCameraStreamingFormatViewModelNotifier;
class ThemedDropdown;
struct LocalCameraStreamingFormatViewModel;

// The workspace panel "Streaming Format": pixel format, resolution and frame rate of the main
// local camera, each a drop-down; a choice is applied at once, and a failure shows in a red box
// below them until the next choice.
class StreamingFormatContent : public QWidget {
    Q_OBJECT
public:
    static constexpr int kDropdownHeight = 45;
    static constexpr int kResolutionWidth = 185;
    static constexpr int kFormatWidth = 150;
    static constexpr int kFramerateWidth = 115;

    explicit StreamingFormatContent(ProviderContainer& container, QWidget* parent = nullptr);
    ~StreamingFormatContent() override;

    ThemedDropdown* resolutionDropdown() const { return resolution_; }
    ThemedDropdown* formatDropdown() const { return format_; }
    ThemedDropdown* framerateDropdown() const { return framerate_; }
    // Empty while no error shows.
    QString shownError() const;

private:
    void render();
    void chooseResolution(int index);
    void chooseFormat(int index);
    void chooseFramerate(int index);
    const LocalCameraStreamingFormatViewModel& viewModel() const;

    LocalCameraStreamingFormatViewModelNotifier& viewModel_;
    ThemedDropdown* resolution_ = nullptr;
    ThemedDropdown* format_ = nullptr;
    ThemedDropdown* framerate_ = nullptr;
    QWidget* errorBox_ = nullptr;
    QLabel* errorText_ = nullptr;
};

}  // namespace zv
