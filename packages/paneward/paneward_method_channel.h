#pragma once

#include <memory>

#include <QPointer>

#include "embedder/plugin_host.h"
#include "paneward/paneward_platform_interface.h"

namespace zv {

// Talks to the window-control plug-in over the method channel "paneward" and its event channel
// "paneward/events".
class MethodChannelPaneward : public PanewardPlatform {
public:
    static constexpr const char* channelName = "paneward";
    static constexpr const char* eventChannelName = "paneward/events";

    explicit MethodChannelPaneward(PluginHost& host);
    ~MethodChannelPaneward() override;

    // The host the default instance uses; start-up sets it before the first call.
    static void setDefaultHost(PluginHost* host);
    static PluginHost* defaultHost();

    QCoro::Task<bool> startWindowDrag() override;
    QCoro::Task<bool> startWindowResize(int direction, int minWidth, int minHeight) override;
    QCoro::Task<bool> isWindowMinimized() override;
    QCoro::Task<bool> isWindowMaximized() override;
    QCoro::Task<bool> minimizeWindow() override;
    QCoro::Task<bool> maximizeWindow() override;
    QCoro::Task<bool> restoreWindow() override;
    QCoro::Task<std::optional<QPointF>> getWindowPosition() override;
    QCoro::Task<std::optional<QSizeF>> getWindowSize() override;
    QCoro::Task<bool> setWindowSize(int width, int height) override;
    QCoro::Task<bool> setWindowTitle(const QString& title) override;
    WindowEventStream& windowEvents() override;

    // A channel value as the application reads it: maps get text keys, numbers and flags keep
    // their kind.
    static QVariant toVariant(const EncodableValue& value);
    // "x"/"y" or "width"/"height" of an answer map; a missing or empty value counts as 0, a
    // value that is not a number fails with FormatException.
    static std::optional<std::pair<double, double>> readPair(const EncodableValue& answer, const char* first,
                                                             const char* second);

private:
    QCoro::Task<bool> invokeFlag(const char* method, EncodableValue arguments = EncodableValue());

    PluginHost& host_;
    std::unique_ptr<WindowEventStream> events_;
    std::unique_ptr<EventSubscription> subscription_;
};

}  // namespace zv
