// A second program for the tests of the application's own lock: takes the lock at the path it is
// given once (the file made when missing), prints what came of it ("held", "busy", "refused",
// "missing", "failed") and holds it until its standard input ends or it is killed.
#include <cstdio>
#include <cstring>
#include <unistd.h>

#include <QString>

#include "core/utils/own_file_lock.h"

namespace {

const char* stateName(zv::OwnFileLock::State state) {
    switch (state) {
        case zv::OwnFileLock::State::held:
            return "held";
        case zv::OwnFileLock::State::busy:
            return "busy";
        case zv::OwnFileLock::State::refused:
            return "refused";
        case zv::OwnFileLock::State::missing:
            return "missing";
        case zv::OwnFileLock::State::failed:
            return "failed";
        case zv::OwnFileLock::State::released:
            break;
    }
    return "released";
}

}  // namespace

int main(int argc, char** argv) {
    const char* usage =
        "usage: zv_own_lock_holder <lock file>\n"
        "Takes the application's own lock on the file once (made when missing), prints what came of it\n"
        "(held, busy, refused, missing, failed) and holds it until standard input ends.\n";
    if (argc == 2 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        std::fputs(usage, stdout);
        return 0;
    }
    if (argc != 2) {
        std::fputs(usage, stderr);
        return 2;
    }
    const zv::OwnFileLock lock =
        zv::OwnFileLock::take(QString::fromLocal8Bit(argv[1]), std::chrono::milliseconds(0));
    std::printf("%s\n", stateName(lock.state()));
    std::fflush(stdout);
    char sink[256];
    while (::read(STDIN_FILENO, sink, sizeof sink) > 0) {
    }
    return 0;
}
