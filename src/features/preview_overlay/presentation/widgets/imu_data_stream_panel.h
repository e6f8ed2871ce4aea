#pragma once

#include <functional>
#include <memory>

#include <QDateTime>
#include <QList>
#include <QPointer>
#include <QWidget>

#include "features/preview_overlay/domain/entities/imu_data.h"

class QLabel;

namespace zv {

class ImuFlagNotifier;
class ImuViewerStateNotifier;
class PictureInPictureWindow;
class ProviderContainer;

// The n rows shown of a raw history (oldest first): identity samples stamped now put in front
// while there are fewer than n, then the first n.
QList<ImuData> imuHistoryRows(const QList<ImuData>& rawHistory, int n, const QDateTime& now);
// "[hh:mm:ss.zzz]" in local time.
QString imuHistoryTimeText(const QDateTime& timestamp);

// The title, a button and n history rows, following the viewer state.
class ImuDataStreamView : public QWidget {
    Q_OBJECT
public:
    ImuDataStreamView(ProviderContainer& container, int rows, const QString& title, const QString& buttonIcon,
                      std::function<void()> onButton, QWidget* parent = nullptr);

    // The texts of the rows: each row's eight cells.
    QList<QStringList> rowTexts() const;

private:
    void refresh();

    ImuViewerStateNotifier& viewer_;
    int rows_;
    QList<QList<QLabel*>> cells_;
};

// The IMU data stream under the preview (Settings footer): four recent raw samples, or a floating
// picture-in-picture window with six when the user has asked for it.
class ImuDataStreamPanel : public QWidget {
    Q_OBJECT
public:
    static constexpr int kWidth = 550;
    static constexpr int kPanelRows = 4;
    static constexpr int kWindowRows = 6;

    explicit ImuDataStreamPanel(ProviderContainer& container, QWidget* parent = nullptr);
    ~ImuDataStreamPanel() override;

    ImuDataStreamView* normalView() const { return normal_; }
    PictureInPictureWindow* window() const;

    void openWindow();
    // From the window's own close button: the preference is dropped too.
    void closeWindowByUser();

private:
    void refresh();
    void closeWindow(bool keepPreference);

    ProviderContainer& container_;
    ImuViewerStateNotifier& viewer_;
    ImuFlagNotifier& open_;
    ImuFlagNotifier& preference_;
    ImuDataStreamView* normal_ = nullptr;
    bool openScheduled_ = false;
    // Set when this panel closes the window itself, so the window's own close callback stays out.
    // shared: the window host keeps that callback past this panel
    std::shared_ptr<bool> closedHere_;
};

}  // namespace zv
