#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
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

// The recording plug-in without its library: answers what it is told and notes every call.
class FakeClipwrightPlatform : public ClipwrightPlatform {
public:
    int codecAnswer = 0;
    std::vector<int> codecs;
    ClipwrightError startAnswer = ClipwrightError::success;
    ClipwrightStopResult stopAnswer{ClipwrightError::success, std::nullopt, std::nullopt};
    // Answers to the frames in turn; 0 once they run out.
    std::vector<int> frameAnswers;
    int starts = 0;
    QString recordingPath;
    std::vector<std::optional<std::chrono::microseconds>> stops;
    std::vector<QByteArray> frames;
    // When set, each stop answers only once it fires (as the plug-in's answer comes later).
    std::shared_ptr<LocalCameraOneShot> stopGate;

    // As the plug-in: a successful start makes the file, and a recording that fails holding nothing
    // leaves none (a test writes into the file for frames that reached it).
    QCoro::Task<ClipwrightError> startRecording(QString path, int, int, int) override {
        ++starts;
        if (startAnswer == ClipwrightError::success) {
            QFile(path).open(QIODevice::WriteOnly);
            recordingPath = path;
        }
        co_return startAnswer;
    }
    QCoro::Task<ClipwrightStopResult> stopRecordingWithResult(
        std::optional<std::chrono::microseconds> expected) override {
        stops.push_back(expected);
        if (auto gate = stopGate) {
            auto waiting = gate->wait();
            co_await std::move(waiting);
        }
        if (stopAnswer.error != ClipwrightError::success && QFileInfo(recordingPath).size() == 0)
            QFile::remove(recordingPath);
        co_return stopAnswer;
    }
    int setVideoEncodingPreference(int codec) override {
        codecs.push_back(codec);
        return codecAnswer;
    }
    int addFrameToRecording(const std::uint8_t* frame, int size, int, int, int) override {
        frames.emplace_back(reinterpret_cast<const char*>(frame), size);
        const std::size_t i = frames.size() - 1;
        return i < frameAnswers.size() ? frameAnswers[i] : 0;
    }
};

}  // namespace zv::test
