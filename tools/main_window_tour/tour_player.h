#pragma once

#include <functional>

#include <QList>
#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QString>

#include "tour_step.h"

class QWidget;

namespace zv {
class ProviderContainer;
}

namespace zv::tour {

// Lets the refresh step run the version check again: the run's refresh counter becomes one the
// tour can turn (tour_version_check_step.cpp). Called while the container is composed.
void useTurnableVersionCheckCounter(ProviderContainer& container);
// Lets the snapshot step delete a snapshot's folder between its writing and its report: the run's
// snapshot service passes the application's own sink through (tour_snapshot_step.cpp). Called while
// the container is composed.
void useTourSnapshotService(ProviderContainer& container);
// Lets the firmware step swap a picked image between its check and the flash: the firmware updates'
// access to the main preview passes the application's own through (tour_firmware_step.cpp). Called
// while the container is composed.
void useTourFirmwarePreviewAccess(ProviderContainer& container);

struct PlayerOptions {
    QString shotsDir;
    int findTimeoutMs = 5000;    // click, type, tab
    int untilTimeoutMs = 10000;  // until
    int quitTimeoutMs = 10000;   // from the close click to the end of the run
    // Stops the simulated Bralix cameras (peers:stop); answers why it could not, empty on success.
    std::function<QString()> stopBralixPeer;
    // Starts them again (peers:start); answers why it could not, empty on success.
    std::function<QString()> startBralixPeer;
};

// Plays steps through the window's own widgets with mouse and key events, as a user would.
// Steps run on the event loop; waits keep it turning.
class Player : public QObject {
public:
    Player(QWidget& window, ProviderContainer& container, QList<Step> steps, PlayerOptions options,
           QObject* parent = nullptr);

    // Starts on the next turn of the event loop. The run ends through the window's close path
    // after the last step (or the first failure); a run that does not end is ended after the
    // quit limit with status 1.
    void start();

    // Empty when no step failed; else "step N "<text>": why".
    QString failure() const { return failure_; }
    // Whether every step ran; a signal step ends the run as its last step.
    bool completed() const { return completed_; }
    // The window's close path started (its clean-up ran or runs): what is open after the run was
    // left behind by it.
    bool closeStarted() const { return closeStarted_; }
    // A termination signal from outside the tour started the close path and ended the run early.
    bool stoppedBySignal() const { return stoppedBySignal_; }
    // Index of the step running or last run; -1 before the first.
    int currentStep() const { return current_; }
    const QList<Step>& steps() const { return steps_; }

private:
    void play();
    QString run(const Step& step);
    QString runTab(const Step& step);
    QString runDeveloper(const Step& step);
    // offset: that far from the middle of the widget's part in view, e.g. onto a dialog's scrim.
    QString runClick(const QString& name, QPoint offset = {});
    QString runType(const Step& step);
    QString runKey(const Step& step);
    QString runUntil(const Step& step);
    QString runPercent(const Step& step);
    QString runUsable(const Step& step);
    // Waits until no widget of the name shows (a dialog that closed by itself).
    QString runGone(const Step& step);
    QString runShot(const Step& step);
    QString runSelect(const Step& step);
    QString runPick(const Step& step);
    QString runScroll(const Step& step);
    QString runCapture(const Step& step);
    // Applies a stream format to the main local camera as the format panel does (tour_format_step.cpp).
    QString runFormat(const Step& step);
    QString runGrid(const Step& step);
    QString requestClose();
    // Sends the signal to the program and waits for the close path it starts.
    QString runSignal(const Step& step);
    void onWindowState();

    // Where a pointer aimed at the middle of a named widget's part in view lands.
    struct Aim {
        QWidget* top = nullptr;  // the widget's window
        QPoint inTop;            // the point, in the window
        QWidget* hit = nullptr;  // what is on top there, inside the named widget
        QPoint offset;           // asked of the step: from the middle of the part in view
    };
    // Empty when the widget can be aimed at now; else why not.
    QString aimOnce(const QString& name, Aim& aim);
    // The same, tried again until the find limit.
    QString aimAt(const QString& name, Aim& aim);
    // Runs input (a click or keys) and settles; a menu or dialog that holds it in a loop of its
    // own is closed after the find limit and the step fails naming what.
    QString deliver(const QString& what, const std::function<void()>& input);
    QString runHover(const Step& step);
    QString runWheel(const Step& step);
    QString runDrag(const Step& step);
    // Checks the file of the last saved snapshot or recording (tour_saved_step.cpp).
    QString runSaved(const Step& step);
    // The newest log archive of the documents folder is a ZIP holding app.log.
    QString runSavedLogs();
    // The user's settings file is a regular file; its lines go to standard output.
    QString runSavedSettings();
    // Copies a sample file kept with the tour into the home folder (tour_saved_step.cpp).
    QString runFixture(const Step& step);
    QString runStub(const Step& step);
    QString runRecording(const Step& step);
    // Arms the deletion of the next snapshot's folder or file (tour_snapshot_step.cpp).
    QString runSnapshot(const Step& step);
    // Arms the swap of a home-folder path at the next firmware update's stream stop
    // (tour_firmware_step.cpp).
    QString runFirmware(const Step& step);
    // Waits for the answer of the application version check and finds its line in app.log
    // (tour_version_check_step.cpp).
    QString runAnswered(const Step& step);
    // Shows the start-up camera selection flow again, as at start.
    QString runShowCameraSelection();
    // Runs the version check again through its refresh counter (tour_version_check_step.cpp).
    QString runRefreshVersionCheck();
    QString runPeers(const Step& step);
    // Waits until app.log holds the step's text after the mark the last other step left.
    QString runLogged(const Step& step);
    // Where app.log ends now, its queue written first.
    static qint64 logEnd();

    QPointer<QWidget> window_;
    ProviderContainer& container_;
    QList<Step> steps_;
    PlayerOptions options_;
    QString failure_;
    bool completed_ = false;
    bool closeRequested_ = false;  // by the tour: its close click, quit, or a signal step
    // A step pressed the title bar's close; the close may go on only later, when a question before it
    // goes away by itself.
    bool closeClicked_ = false;
    bool closedAfterClick_ = false;
    bool closeStarted_ = false;
    bool stoppedBySignal_ = false;
    int current_ = -1;
    // Where app.log ended when the last step that is no logged: step began.
    qint64 logMark_ = 0;
};

}  // namespace zv::tour
