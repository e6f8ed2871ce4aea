#pragma once

#include <functional>

#include <QObject>

class QSocketNotifier;

namespace zv {

// Turns SIGTERM and SIGINT into a call on the UI thread, so that a service manager's stop or a
// Ctrl+C in the terminal takes the same close path as the window's close button (clean-up, camera
// released, log written, exit status 0). The signal handler itself only writes the signal's number
// into a pipe that the event loop watches. A second one ends the program at once, by the signal,
// without waiting for the event loop: the loop may be what no longer answers. One listener at a
// time; the default handling comes back when it is destroyed.
class TerminationSignalListener : public QObject {
public:
    using Handler = std::function<void(int signalNumber)>;

    explicit TerminationSignalListener(Handler onSignal, QObject* parent = nullptr);
    ~TerminationSignalListener() override;
    TerminationSignalListener(const TerminationSignalListener&) = delete;
    TerminationSignalListener& operator=(const TerminationSignalListener&) = delete;

    // "SIGTERM", "SIGINT" or the number.
    static QString signalName(int signalNumber);

private:
    void readSignals();

    Handler onSignal_;
    QSocketNotifier* notifier_ = nullptr;
};

}  // namespace zv
