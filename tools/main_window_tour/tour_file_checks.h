#pragma once

#include <QString>

namespace zv::tour {

// What a saved video file holds, once it could be played through.
struct VideoFacts {
    int frames = 0;  // pictures decoded from start to end
    int width = 0;
    int height = 0;
    QString codec;
};

// Plays the video file through with FFmpeg (demuxed and every picture decoded). Empty when it has a
// video stream and at least minFrames pictures decode without an error; else why not.
QString checkVideoPlays(const QString& path, int minFrames, VideoFacts* facts = nullptr);

// Empty when the file is a picture Qt can read; else why not.
QString checkPictureOpens(const QString& path);

}  // namespace zv::tour
