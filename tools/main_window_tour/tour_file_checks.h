#pragma once

#include <QString>
#include <QStringList>

namespace zv::tour {

// What a saved video file holds, once it could be played through.
struct VideoFacts {
    int frames = 0;  // pictures decoded from start to end
    int width = 0;
    int height = 0;
    QString codec;
    double seconds = 0;  // how long it plays, as its container says
};

// Plays the video file through with FFmpeg (demuxed and every picture decoded). Empty when it has a
// video stream and at least minFrames pictures decode without an error; else why not.
QString checkVideoPlays(const QString& path, int minFrames, VideoFacts* facts = nullptr);

// Empty when the file is a ZIP archive whose entries read through and include one named entryName;
// else why not. *names gets the entry names in their order.
QString checkZipHolds(const QString& path, const QString& entryName, QStringList* names = nullptr);

// Empty when the file is a picture Qt can read; else why not.
QString checkPictureOpens(const QString& path);

}  // namespace zv::tour
