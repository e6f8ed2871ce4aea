/*
 * Carries SIGTERM and SIGINT out of signal context into the event loop through a connected socket
 * pair. The handler writes the signal number to one end; a socket notifier on the other end wakes
 * readSignals, which passes the number to the callback. The write end and a signal counter are
 * globals because a signal handler receives no object pointer. They are set before the handlers
 * are installed, and default handling is restored before the descriptors are closed.
 */
#include "app/services/termination_signal_listener.h"

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QSocketNotifier>

#include "core/errors/app_errors.h"

namespace zv {

namespace {

// Written from the signal handler: only async-signal-safe calls there.
std::atomic<int> g_writeFd{-1};
// Termination signals taken since the listener was installed.
std::atomic<int> g_terminationSignalsTaken{0};

constexpr std::array<int, 2> kSignals{SIGTERM, SIGINT};

void onTerminationSignal(int signalNumber) {
    // The interrupted code may still need its errno, which write can overwrite, so both return
    // paths put it back.
    const int savedErrno = errno;
    // fetch_add gives the count before this signal: 0 for the first, which goes on to the socket,
    // and 1 or more for a later one, which ends the program.
    if (g_terminationSignalsTaken.fetch_add(1) > 0) {
        // The first one's close is under way, or the event loop no longer answers: this one ends the
        // program at once, by the signal's own default action once the handler returns.
        static constexpr char kNote[] = "Another termination signal while closing; ending now\n";
        [[maybe_unused]] const ssize_t noted = ::write(STDERR_FILENO, kNote, sizeof kNote - 1);
        struct sigaction byDefault {};
        byDefault.sa_handler = SIG_DFL;
        sigemptyset(&byDefault.sa_mask);
        ::sigaction(signalNumber, &byDefault, nullptr);
        ::raise(signalNumber);
        errno = savedErrno;
        return;
    }
    const int fd = g_writeFd.load();
    if (fd >= 0) {
        // One byte holds the number; on Linux SIGINT is 2 and SIGTERM is 15.
        const auto byte = static_cast<unsigned char>(signalNumber);
        [[maybe_unused]] const ssize_t written = ::write(fd, &byte, 1);
    }
    errno = savedErrno;
}

}  // namespace

TerminationSignalListener::TerminationSignalListener(Handler onSignal, QObject* parent)
    : QObject(parent), onSignal_(std::move(onSignal)) {
    if (g_writeFd.load() >= 0)
        throw StateError(QStringLiteral("A termination signal listener is already installed"));
    int fds[2];
    // Non-blocking ends keep the handler from stalling on a full buffer and let readSignals stop
    // when no data is left.
    if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0, fds) != 0) {
        throw StateError(QStringLiteral("Cannot create the termination signal pipe"));
    }
    g_terminationSignalsTaken.store(0);
    g_writeFd.store(fds[0]);
    notifier_ = new QSocketNotifier(fds[1], QSocketNotifier::Read, this);
    connect(notifier_, &QSocketNotifier::activated, this, &TerminationSignalListener::readSignals);

    struct sigaction action {};
    action.sa_handler = onTerminationSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
}

TerminationSignalListener::~TerminationSignalListener() {
    struct sigaction action {};
    action.sa_handler = SIG_DFL;
    sigemptyset(&action.sa_mask);
    for (int s : kSignals) ::sigaction(s, &action, nullptr);
    // The -1 put here lets a later listener pass the constructor's check.
    const int writeFd = g_writeFd.exchange(-1);
    // Read out now because the notifier is deleted before its descriptor is closed.
    const int readFd = static_cast<int>(notifier_->socket());
    delete notifier_;
    ::close(readFd);
    if (writeFd >= 0) ::close(writeFd);
}

QString TerminationSignalListener::signalName(int signalNumber) {
    switch (signalNumber) {
        case SIGTERM:
            return QStringLiteral("SIGTERM");
        case SIGINT:
            return QStringLiteral("SIGINT");
        default:
            return QString::number(signalNumber);
    }
}

void TerminationSignalListener::readSignals() {
    unsigned char received[16];
    for (;;) {
        const ssize_t n = ::read(static_cast<int>(notifier_->socket()), received, sizeof received);
        if (n <= 0) break;
        for (ssize_t i = 0; i < n; ++i) {
            if (onSignal_) onSignal_(received[i]);
        }
    }
}

}  // namespace zv
