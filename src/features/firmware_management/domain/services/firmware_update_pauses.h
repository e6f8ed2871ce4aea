#pragma once

namespace zv {

// The settling pauses of a firmware update, in milliseconds; tests shorten them.
struct FirmwareUpdatePauses {
    int afterStreamStopMs = 500;
    int afterSensorStreamStartMs = 500;
    int resetBeforeCloseMs = 3000;
    int fakeProgressStepMs = 80;
    int afterSensorFlashMs = 1000;
};

}  // namespace zv
