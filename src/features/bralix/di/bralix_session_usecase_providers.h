/*
 * Provides the use cases that select a camera, start and stop its stream and change its encoder
 * settings, all built on the same repository. Start and stop are further tied together by one
 * record of the streams started in this run, which both reach through a pointer. The others take
 * the repository alone.
 */
#pragma once

#include <memory>

#include "core/di/provider_container.h"
#include "features/bralix/di/bralix_repository_providers.h"
#include "features/bralix/domain/services/bralix_streams_started_here.h"
#include "features/bralix/domain/usecases/select_bralix_device_usecase.h"
#include "features/bralix/domain/usecases/start_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/stop_streaming_session_usecase.h"
#include "features/bralix/domain/usecases/update_codec_usecase.h"
#include "features/bralix/domain/usecases/update_framerate_usecase.h"
#include "features/bralix/domain/usecases/update_resolution_usecase.h"

namespace zv {

// The stream session and encoder use cases over the one repository, for the life of the container.

// The streams this run started, as the start and stop use cases below see them; the exit stops
// only these.
inline const Provider<BralixStreamsStartedHere> bralixStreamsStartedHereProvider{
    [](ProviderContainer&) { return std::make_unique<BralixStreamsStartedHere>(); },
    "bralixStreamsStartedHereProvider"};

// shared (start and stop): the preview's stream coordinator (camera_preview) still holds them by
// shared_ptr.
inline const Provider<StartStreamingSessionUseCase> startStreamingSessionUseCaseProvider{
    [](ProviderContainer& c) {
        // The record is passed by address and stays owned by the container, so it must live at
        // least as long as this use case, including any shared_ptr to it held elsewhere. The waits
        // are the defaults of BralixSessionWaits.
        return std::make_shared<StartStreamingSessionUseCase>(c.read(bralixRepositoryProvider),
                                                              BralixSessionWaits{},
                                                              &c.read(bralixStreamsStartedHereProvider));
    },
    "startStreamingSessionUseCaseProvider"};

// This has to read the same record provider as the start above. Given a record of its own, a stop
// would work on different data from the start, and the exit could no longer rely on one account of
// what is running.
inline const Provider<StopStreamingSessionUseCase> stopStreamingSessionUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_shared<StopStreamingSessionUseCase>(c.read(bralixRepositoryProvider),
                                                             BralixSessionWaits{},
                                                             &c.read(bralixStreamsStartedHereProvider));
    },
    "stopStreamingSessionUseCaseProvider"};

inline const Provider<SelectBralixDeviceUseCase> selectBralixDeviceUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<SelectBralixDeviceUseCase>(c.read(bralixRepositoryProvider));
    },
    "selectBralixDeviceUseCaseProvider"};

// The codec, frame rate and resolution updates are separate objects without the stream record, so
// they have no access to the list of streams started here.
inline const Provider<UpdateCodecUseCase> updateCodecUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<UpdateCodecUseCase>(c.read(bralixRepositoryProvider));
    },
    "updateCodecUseCaseProvider"};

inline const Provider<UpdateFramerateUseCase> updateFramerateUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<UpdateFramerateUseCase>(c.read(bralixRepositoryProvider));
    },
    "updateFramerateUseCaseProvider"};

inline const Provider<UpdateResolutionUseCase> updateResolutionUseCaseProvider{
    [](ProviderContainer& c) {
        return std::make_unique<UpdateResolutionUseCase>(c.read(bralixRepositoryProvider));
    },
    "updateResolutionUseCaseProvider"};

}  // namespace zv
