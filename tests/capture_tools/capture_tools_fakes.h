#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QString>

#include <qcoro/qcorotask.h>

#include "clipwright/clipwright_platform_interface.h"
#include "core/errors/app_errors.h"
#include "features/local_camera/data/services/streaming/local_camera_one_shot.h"
#include "stillgrab/stillgrab.h"

namespace zv::test {

// The image plug-in without its library: answers what it is told, and optionally writes a file
// into its download folder as the real one does.
class FakeStillgrab : public Stillgrab {
public:
    explicit FakeStillgrab(QString folder = {})
        : Stillgrab([folder](QString, EncodableValue) -> QCoro::Task<EncodableValue> {
              co_return EncodableValue(folder.toStdString());
          }),
          folder_(std::move(folder)) {}

    int formatAnswer = 0;
    int captureAnswer = 0;
    bool writes = true;
    std::vector<int> formats;
    std::vector<QByteArray> captured;

    int setImageFormatPreference(int format) override {
        formats.push_back(format);
        return formatAnswer;
    }
    int captureImage(const std::uint8_t* frame, int size, int, int, int) override {
        captured.emplace_back(reinterpret_cast<const char*>(frame), size);
        if (captureAnswer != 0 || !writes) return captureAnswer;
        QFile out(folder_ + QStringLiteral("/capture_%1.bin").arg(captured.size()));
        if (!out.open(QIODevice::WriteOnly)) return -3;
        out.write(captured.back());
        return 0;
    }

private:
    QString folder_;
};

class FakeClipwrightPlatform : public ClipwrightPlatform {
public:
    int codecAnswer = 0;
    std::vector<int> codecs;

    QCoro::Task<ClipwrightError> startRecording(QString, int, int, int) override { co_return ClipwrightError::success; }
    QCoro::Task<ClipwrightStopResult> stopRecordingWithResult(std::optional<std::chrono::microseconds>) override {
        co_return ClipwrightStopResult{ClipwrightError::success, std::nullopt};
    }
    int setVideoEncodingPreference(int codec) override {
        codecs.push_back(codec);
        return codecAnswer;
    }
    int addFrameToRecording(const std::uint8_t*, int, int, int, int) override { return 0; }
};

}  // namespace zv::test
