#pragma once

#include <cstdint>

#include <QString>

namespace bralixsim {

// What one picture of the camera's video shows.
struct PictureContent {
    int width = 0;
    int height = 0;
    int framerate = 0;
    QString deviceName;
    QString codec;
    QString metadataType;  // the loaded model's; empty: the objects are drawn without boxes
    qint64 frameNumber = 0;
    qint64 timeMs = 0;  // the moment shown, milliseconds since the epoch
};

// Bytes of an I420 picture: the Y plane, then U and V at half the size (rounded up).
qsizetype i420Size(int width, int height);

// Draws the scene of shown.timeMs (sceneAt) into an I420 buffer of i420Size() bytes: a moving
// background, the scene's objects, the boxes and labels its inference events report for the same
// moment, the frame number, the camera's name, the format and the time of day (UTC).
void drawScenePicture(uint8_t* i420, const PictureContent& shown);

// Colours the picture uses, exposed so that tests can find what was drawn.
struct Yuv {
    uint8_t y = 0, u = 128, v = 128;
};
Yuv yuvOf(int r, int g, int b);
constexpr int kBoxRgb[3] = {40, 230, 90};  // outline of a reported box

}  // namespace bralixsim
