#pragma once

#include <chrono>
#include <functional>

#include <QString>

namespace zv {

enum class DriverInstallerLogStream { stdout, stderr };

// Microseconds: two lines of one installer burst keep their order in an exported log.
using DriverInstallerLogTime = std::chrono::time_point<std::chrono::system_clock, std::chrono::microseconds>;

// The time source of installer log entries and exports; tests replace it.
class DriverInstallerLogClock {
public:
    virtual ~DriverInstallerLogClock() = default;
    virtual DriverInstallerLogTime now() const = 0;
    static const DriverInstallerLogClock& system();
};

// One line of an installer's log, as printed (without its line break) or added by the application.
struct DriverInstallerLogEntry {
    DriverInstallerLogStream stream = DriverInstallerLogStream::stdout;
    QString message;
    DriverInstallerLogTime timestamp;

    bool operator==(const DriverInstallerLogEntry&) const = default;
};

DriverInstallerLogEntry driverInstallerStdoutEntry(
    QString message, const DriverInstallerLogClock& clock = DriverInstallerLogClock::system());
DriverInstallerLogEntry driverInstallerStderrEntry(
    QString message, const DriverInstallerLogClock& clock = DriverInstallerLogClock::system());

// Called on the UI thread, once per entry, in the order the entries were made.
using DriverInstallerLogCallback = std::function<void(const DriverInstallerLogEntry&)>;

}  // namespace zv
