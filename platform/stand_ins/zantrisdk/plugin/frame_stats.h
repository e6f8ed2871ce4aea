#pragma once

#include <cstdint>

// Counters of the simulated frame library, read by tests through the exported
// zantrisdk_sim_frame_stats() (found with dlsym in libzantrisdk_plugin.so).
extern "C" {
struct ZantrisdkSimFrameStats {
    std::int64_t grabs;              // calls of either grab entry point
    std::int64_t buffersHandedOut;   // regular frames returned with a positive size
    std::int64_t buffersFreed;       // freeImageBuffer of a live buffer
    std::int64_t unknownFrees;       // freeImageBuffer of an address not handed out (or freed twice)
    std::int64_t fdsHandedOut;       // DMA descriptors returned with status 0
    std::int64_t fdsReleased;        // releaseImageFd of a live descriptor with its own handle
    std::int64_t unknownFdReleases;  // releaseImageFd of anything else
    std::int64_t liveBuffers;
    std::int64_t liveFds;              // handed out and neither released nor closed by the consumer
    std::int64_t fdsClosedByConsumer;  // handed out, then closed instead of released
    std::int64_t dmaBuffers;           // memfd buffers behind the descriptors, of every stream
};
// Camera handles of the current simulation (zantrisdk_sim_handle_stats()).
struct ZantrisdkSimHandleStats {
    std::int32_t liveHandles;  // initialised and not released
    std::int32_t openCameras;
    std::int32_t streamingCameras;
};
typedef void (*ZantrisdkSimFrameStatsFn)(struct ZantrisdkSimFrameStats*);
typedef void (*ZantrisdkSimHandleStatsFn)(struct ZantrisdkSimHandleStats*);
typedef void (*ZantrisdkSimResetFrameStatsFn)(void);
// The camera handle and frame number (counted from 1 per handle's stream) of a regular frame buffer
// handed out and not yet freed; 0 for any other address (zantrisdk_sim_buffer_frame()).
typedef int (*ZantrisdkSimBufferFrameFn)(const std::uint8_t* data, int* handle, std::uint64_t* number);
// The selected format index of a camera handle, -1 for an unknown handle or a camera without
// formats (zantrisdk_sim_handle_format_index()).
typedef int (*ZantrisdkSimHandleFormatIndexFn)(int handle);
// The write log of the current simulation as a JSON list (zantrisdk_sim_write_log(); the text stays
// valid until the calling thread asks again) and its reset (zantrisdk_sim_clear_write_log()).
typedef const char* (*ZantrisdkSimWriteLogFn)(void);
typedef void (*ZantrisdkSimClearWriteLogFn)(void);
}
