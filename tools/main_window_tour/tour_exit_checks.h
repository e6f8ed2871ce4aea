#pragma once

#include <QString>
#include <QStringList>

namespace zv::tour {

// What the simulated peers inside the program still hold once the window has closed.
struct ExitCounts {
    bool sdkLoaded = false;  // the simulated camera SDK is in the program
    int openCameras = 0;
    int streamingCameras = 0;
    int rtspWorkers = 0;       // threads still decoding an RTSP stream for the video output
    int logExportWorkers = 0;  // threads still writing a log archive
};

// Reads the counts from the loaded simulated SDK and from the program's threads.
ExitCounts readExitCounts();

// One line per thing left behind; empty when nothing is.
QStringList exitLeftovers(const ExitCounts& counts);

// The counts as one line for the run's output.
QString describeExitCounts(const ExitCounts& counts);

// The private download folders (".update-*", ".firmware-download-*") left in the firmware folder of
// the given home after the close, by path; an update the close interrupted must not leave any.
QStringList firmwarePrivateFolders(const QString& home);

}  // namespace zv::tour
