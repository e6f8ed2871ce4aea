/*
 * Scores camera frames through a C function found in a shared library at run time. evaluateFrame
 * obtains the function if the object has none yet, times the call, then splits the single double
 * it returns: zero or more is a score, a negative value is a failure code thrown as an exception.
 * The function pointer is cached once for the process, under a lock, and again in each object, so
 * later calls on an object skip the lock.
 */
#include "sharpgauge/sharpgauge.h"

#include <climits>
#include <cmath>
#include <dlfcn.h>
#include <mutex>

namespace zv {

namespace {

// The library stays open for the run; a failed attempt is tried again on the next call.
SharpgaugePlugin::EvaluateFn libraryEntry() {
    static std::mutex mutex;
    static SharpgaugePlugin::EvaluateFn entry = nullptr;
    std::lock_guard lock(mutex);
    if (entry) return entry;
    // RTLD_NOW resolves the library's undefined symbols here, so a missing dependency fails at
    // load and not in the middle of a frame. RTLD_LOCAL keeps its symbols from being used by
    // libraries loaded later.
    void* library = dlopen(SharpgaugePlugin::kLibraryName, RTLD_NOW | RTLD_LOCAL);
    if (!library) {
        // Reading dlerror also clears it, so the result is kept: a second call would return null.
        const char* why = dlerror();
        throw StateError(QStringLiteral("Cannot load %1: %2")
                             .arg(QString::fromLatin1(SharpgaugePlugin::kLibraryName),
                                  QString::fromLocal8Bit(why ? why : "unknown error")));
    }
    // The compiler cannot check this cast; EvaluateFn must match the exported function's
    // parameters exactly.
    entry = reinterpret_cast<SharpgaugePlugin::EvaluateFn>(dlsym(library, "evaluateCameraFocus"));
    if (!entry) {
        throw StateError(QStringLiteral("%1 has no entry point evaluateCameraFocus")
                             .arg(QString::fromLatin1(SharpgaugePlugin::kLibraryName)));
    }
    return entry;
}

}  // namespace

QString debugText(SharpgaugeAlgorithm algorithm) {
    switch (algorithm) {
        case SharpgaugeAlgorithm::tenengrad:
            return QStringLiteral("SharpgaugeAlgorithm.tenengrad");
        case SharpgaugeAlgorithm::brenner:
            return QStringLiteral("SharpgaugeAlgorithm.brenner");
        case SharpgaugeAlgorithm::laplacian:
            return QStringLiteral("SharpgaugeAlgorithm.laplacian");
    }
    // Reached only by a value outside the enumerators, such as one cast from an integer.
    return QStringLiteral("SharpgaugeAlgorithm.tenengrad");
}

QString SharpgaugePluginException::toText() const {
    return message() + QStringLiteral(" (code: ") + QString::number(code_) + QLatin1Char(')');
}

SharpgaugePlugin::SharpgaugePlugin(EvaluateFn evaluate) : evaluate_(evaluate) {}

QString SharpgaugePlugin::messageForCode(int code) {
    switch (code) {
        case -1:
            return QStringLiteral("Focus assist received invalid frame parameters.");
        case -2:
            return QStringLiteral("Focus assist does not support this frame format yet.");
        case -3:
            return QStringLiteral("Focus assist could not resolve a valid ROI.");
        case -4:
            return QStringLiteral("Focus assist does not support the selected algorithm.");
        case -5:
            return QStringLiteral("Focus assist could not decode this MJPG frame.");
        default:
            return QStringLiteral("Focus assist failed to evaluate this frame.");
    }
}

SharpgaugeEvaluation SharpgaugePlugin::evaluateFrame(SharpgaugeAlgorithm algorithm, const std::uint8_t* frame,
                                                     int size, int width, int height, int pixelFormat,
                                                     const SharpgaugeRoi& roi) {
    // Done before the clock starts, so the time spent loading the library is not counted in
    // elapsed.
    if (!evaluate_) evaluate_ = libraryEntry();
    const auto started = std::chrono::steady_clock::now();
    const double result =
        evaluate_(frame, size, width, height, pixelFormat, static_cast<std::int32_t>(algorithm), roi.x, roi.y,
                  roi.width, roi.height, kTrailingArgument);
    const auto elapsed =
        std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - started);
    // Must come before the sign test: a NaN fails result >= 0 and would go on to the integer cast,
    // which is undefined for it.
    if (std::isnan(result))
        throw StateError(QStringLiteral("Focus evaluation answered a value that is not a number"));
    if (result >= 0) return {result, elapsed};
    // Truncated toward zero like any real-to-integer conversion; clamped so that -inf stays defined.
    const int code = result <= static_cast<double>(INT_MIN) ? INT_MIN : static_cast<int>(result);
    throw SharpgaugePluginException(messageForCode(code), code);
}

}  // namespace zv
