/*
 * Stamps installer log lines with their stream and the current time from a replaceable clock.
 */
#include "features/camera_driver/domain/entities/driver_installer_log_entry.h"

namespace zv {

namespace {

class SystemDriverInstallerLogClock final : public DriverInstallerLogClock {
public:
    DriverInstallerLogTime now() const override {
        // The cast is explicit because the system clock may tick finer than microseconds;
        // 1.2345678 s becomes 1.234567 s.
        return std::chrono::time_point_cast<std::chrono::microseconds>(std::chrono::system_clock::now());
    }
};

}  // namespace

const DriverInstallerLogClock& DriverInstallerLogClock::system() {
    // Built on the first call and kept, so default arguments can bind to it.
    static const SystemDriverInstallerLogClock clock;
    return clock;
}

DriverInstallerLogEntry driverInstallerStdoutEntry(QString message, const DriverInstallerLogClock& clock) {
    return {DriverInstallerLogStream::stdout, std::move(message), clock.now()};
}

DriverInstallerLogEntry driverInstallerStderrEntry(QString message, const DriverInstallerLogClock& clock) {
    return {DriverInstallerLogStream::stderr, std::move(message), clock.now()};
}

}  // namespace zv
