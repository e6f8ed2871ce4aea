#pragma once

#include <chrono>
#include <cstdint>

#include <QString>

#include "core/errors/app_errors.h"

namespace zv {

// The integer is the plug-in's algorithm code.
enum class SharpgaugeAlgorithm { tenengrad = 0, brenner = 1, laplacian = 2 };

// "SharpgaugeAlgorithm.tenengrad", ...
QString debugText(SharpgaugeAlgorithm algorithm);

// The region to evaluate, as fractions of the frame.
struct SharpgaugeRoi {
    double x = 0;
    double y = 0;
    double width = 1;
    double height = 1;

    bool operator==(const SharpgaugeRoi&) const = default;
};

struct SharpgaugeEvaluation {
    double score = 0;                      // 0 or more; larger is sharper
    std::chrono::microseconds elapsed{0};  // the native call's own time
};

// A negative answer of the plug-in. Text form: "<message> (code: <code>)".
class SharpgaugePluginException : public AppError {
public:
    SharpgaugePluginException(QString message, int code) : AppError(std::move(message)), code_(code) {}
    int code() const { return code_; }
    QString toText() const override;

private:
    int code_;
};

// Sharpness scores of camera frames, by a direct call into libsharpgauge_plugin.so (opened by its
// bare name on first use, the entry point looked up once).
class SharpgaugePlugin {
public:
    static constexpr const char* kLibraryName = "libsharpgauge_plugin.so";
    // The plug-in's own constant last argument.
    static constexpr std::int32_t kTrailingArgument = 2;

    using EvaluateFn = double (*)(const std::uint8_t* frame, std::int32_t size, std::int32_t width,
                                  std::int32_t height, std::int32_t pixelFormat, std::int32_t algorithm,
                                  double x, double y, double roiWidth, double roiHeight,
                                  std::int32_t trailing);

    // evaluate: the entry point to call instead of the library's (for tests); none means the library's.
    explicit SharpgaugePlugin(EvaluateFn evaluate = nullptr);

    // Borrows the frame for the call only. Throws SharpgaugePluginException for a negative answer,
    // StateError when the library is missing or the answer is not a number.
    SharpgaugeEvaluation evaluateFrame(SharpgaugeAlgorithm algorithm, const std::uint8_t* frame, int size,
                                       int width, int height, int pixelFormat, const SharpgaugeRoi& roi);

    // The message shown for a failure code.
    static QString messageForCode(int code);

private:
    EvaluateFn evaluate_;
};

}  // namespace zv
