#include "tour_stub_step.h"

#include <cstdlib>
#include <filesystem>
#include <system_error>

#include <QByteArray>
#include <QFile>

#include "tour_peers.h"
#include "tour_player.h"

namespace zv::tour {

namespace {

const char* const kLinkedPrograms[] = {"pkexec", "sync", "sudo", "systemctl", "stub_common.sh"};

// Removed with its links when the tour ends.
struct ProgramFolder {
    std::string path;
    ~ProgramFolder() {
        if (path.empty()) return;
        std::error_code ignored;
        // Deletes the links and leaves the programs they point to, since remove_all does not
        // follow symbolic links.
        std::filesystem::remove_all(path, ignored);
    }
};

ProgramFolder& stubProgramFolder() {
    static ProgramFolder folder;
    return folder;
}

bool linkProgram(const std::string& folder, const std::string& name) {
    std::error_code error;
    std::filesystem::create_symlink(driverBoardStubFolder() + "/" + name, folder + "/" + name, error);
    return !error;
}

}  // namespace

std::string driverProgramFolder() {
    ProgramFolder& folder = stubProgramFolder();
    if (!folder.path.empty()) return folder.path;
    std::string pattern = (std::filesystem::temp_directory_path() / "zv-tour-programs-XXXXXX").string();
    // mkdtemp replaces the six X characters in place, so pattern holds the real path afterwards.
    if (!::mkdtemp(pattern.data())) return {};
    folder.path = pattern;
    for (const char* name : kLinkedPrograms) {
        if (!linkProgram(folder.path, name)) return {};
    }
    return folder.path;
}

QString Player::runStub(const Step& step) {
    const std::string program = step.value.toStdString();
    if (step.target == QStringLiteral("hide") || step.target == QStringLiteral("show")) {
        const std::string folder = driverProgramFolder();
        if (folder.empty()) return QStringLiteral("no program folder for the driver installer");
        std::error_code error;
        // Also done for show, because create_symlink fails when the name is already taken.
        std::filesystem::remove(folder + "/" + program, error);
        if (step.target == QStringLiteral("show") && !linkProgram(folder, program))
            return QStringLiteral("cannot give %1 back").arg(step.value);
        return {};
    }
    // The stand-ins read their knobs when they run, from the environment they inherit from here.
    const QByteArray name = QByteArrayLiteral("ZV_STUB_") + step.target.toLatin1();
    if (step.value.isEmpty()) {
        qunsetenv(name.constData());
    } else {
        qputenv(name.constData(), step.value.toLatin1());
    }
    return {};
}

}  // namespace zv::tour
