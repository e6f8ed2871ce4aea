/*
 * Translates between plug-in codes, ClipwrightError values and their texts, and holds the
 * process-wide platform object. Codes enter through clipwrightErrorFromCode, which folds unknown
 * ones into generalError, so the text functions deal with a closed set. The instance pointer is
 * read and replaced under one mutex.
 */
#include "clipwright/clipwright_platform_interface.h"

#include <mutex>

namespace zv {

namespace {
std::mutex g_mutex;
std::shared_ptr<ClipwrightPlatform> g_instance;
}  // namespace

// The switch works on the full 64-bit value, so 4294967296 is not cut down to 0 and taken for
// success. generalError's own -3 has no case and arrives through the default, as does an unknown
// 7.
ClipwrightError clipwrightErrorFromCode(std::int64_t code) {
    switch (code) {
        case 0:
            return ClipwrightError::success;
        case -1:
            return ClipwrightError::alreadyRecording;
        case -2:
            return ClipwrightError::notRecording;
        case -4:
            return ClipwrightError::invalidArguments;
        case -5:
            return ClipwrightError::initializationFailed;
        default:
            return ClipwrightError::generalError;
    }
}

// Not a full inverse of clipwrightErrorFromCode: an unknown 7 comes back as -3.
int clipwrightErrorCode(ClipwrightError error) { return static_cast<int>(error); }

QString clipwrightErrorMessage(ClipwrightError error) {
    switch (error) {
        case ClipwrightError::success:
            return QStringLiteral("Success");
        case ClipwrightError::alreadyRecording:
            return QStringLiteral("Already recording");
        case ClipwrightError::notRecording:
            return QStringLiteral("Not recording");
        case ClipwrightError::generalError:
            return QStringLiteral("General error");
        case ClipwrightError::invalidArguments:
            return QStringLiteral("Invalid arguments");
        case ClipwrightError::initializationFailed:
            return QStringLiteral("Initialization failed");
    }
    // Reached just for a value outside the enumerators, such as one made by a cast.
    return QStringLiteral("General error");
}

QString debugText(ClipwrightError error) {
    switch (error) {
        case ClipwrightError::success:
            return QStringLiteral("ClipwrightError.success");
        case ClipwrightError::alreadyRecording:
            return QStringLiteral("ClipwrightError.alreadyRecording");
        case ClipwrightError::notRecording:
            return QStringLiteral("ClipwrightError.notRecording");
        case ClipwrightError::generalError:
            return QStringLiteral("ClipwrightError.generalError");
        case ClipwrightError::invalidArguments:
            return QStringLiteral("ClipwrightError.invalidArguments");
        case ClipwrightError::initializationFailed:
            return QStringLiteral("ClipwrightError.initializationFailed");
    }
    return QStringLiteral("ClipwrightError.generalError");
}

// Default for platforms that report a bare code. An implementation whose startRecording calls
// startRecordingWithResult must override this method as well, or the two would call each other
// without end.
QCoro::Task<ClipwrightStartResult> ClipwrightPlatform::startRecordingWithResult(QString outputPath, int width,
                                                                                int height, int fps) {
    auto starting = startRecording(std::move(outputPath), width, height, fps);
    const ClipwrightError error = co_await std::move(starting);
    co_return ClipwrightStartResult{error, std::nullopt};
}

// Returns a share taken under the lock, so the caller's platform stays alive even if setInstance
// replaces it meanwhile.
std::shared_ptr<ClipwrightPlatform> ClipwrightPlatform::instance() {
    std::lock_guard lock(g_mutex);
    return g_instance;
}

// A null pointer clears the instance. If this drops the last share of the previous platform, its
// destructor runs with the mutex held and must not call instance() or setInstance().
void ClipwrightPlatform::setInstance(std::shared_ptr<ClipwrightPlatform> platform) {
    std::lock_guard lock(g_mutex);
    g_instance = std::move(platform);
}

}  // namespace zv
