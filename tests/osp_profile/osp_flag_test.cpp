/*
 * Checks how the OSP profile flag is read and written for local and network cameras, and how the
 * camera context behind those calls is built. The repository sends a local context through the
 * main session's handle to a recording gateway, and a network context over HTTP to a simulated
 * camera. The session store is shared state: a local call works only while the context's camera is
 * still the one in the main session. The later tests need no repository and check pure mappings,
 * from camera state to context and from context to a default profile name.
 */
#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "core/services/http_client.h"
#include "features/bralix/data/datasources/bralix_remote_data_source_impl.h"
#include "features/local_camera/domain/services/local_camera_main_session_store.h"
#include "features/osp_profile/data/repositories/osp_profile_repository_impl.h"
#include "features/osp_profile/presentation/providers/osp_profile_camera_context_provider.h"
#include "osp_profile_test_support.h"
#include "sim_camera.h"
#include "support/bralix_camera_rig.h"
#include "support/local_camera_gateway_stub.h"
#include "support/log_capture.h"

namespace zv::test {
namespace {

// Answers the flag read with `flagAnswer` and the write with `writeResult`; records both calls.
class OspFlagGateway final : public GatewayStub {
public:
    int flagAnswer = 0;
    // Zero stands for success; a test sets a negative code to have the write refused.
    int writeResult = 0;
    QStringList calls;

    QCoro::Task<int> getOSPProfileFlag(ZnCameraHandle handle) override {
        // The handle goes into the record, so a test can tell that the call used the main
        // session's handle.
        calls.append(QStringLiteral("get %1").arg(handle.value));
        co_return flagAnswer;
    }
    QCoro::Task<int> setOSPProfileFlag(ZnCameraHandle handle, int flag) override {
        calls.append(QStringLiteral("set %1 %2").arg(handle.value).arg(flag));
        co_return writeResult;
    }
};

// Gives a readable text for "nothing was thrown" too, so a comparison with an expected message
// fails cleanly instead of working on a null pointer.
QString failureText(const std::exception_ptr& e) { return e ? errorText(e) : QStringLiteral("<no failure>"); }

// Runs the task to its end and hands back what it threw, or null if it completed. The result value
// is dropped, so this suits tests that care about the failure only.
template <class T>
std::exception_ptr ospFailureOf(QCoro::Task<T>&& task) {
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// A local camera opened in the main session and a simulated network camera on 127.0.0.2.
class OspFlagRepositoryTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A fatal failure here keeps the test body from running, so no test talks to a simulator
        // that did not start.
        ASSERT_TRUE(rig.start());
        openMain(usb);
    }

    // Emplacing replaces whatever session was there, which is how a test makes another camera the
    // main one. The session must be present in the state, as it is dereferenced unchecked.
    void openMain(const std::shared_ptr<const PreparedLocalCamera>& prepared) {
        const MainCameraState s = ospLocalState(prepared);
        sessions->mainLocalSession.emplace(prepared, *s.session);
    }

    // Built from `usb` each time and not from the session store, so a context can outlive the
    // session it was made for.
    OspProfileCameraContext localContext() {
        return *ospProfileCameraContextOf(ospLocalState(usb), std::nullopt, false, {});
    }
    // Address and port come from the running simulator, so the repository's requests reach it.
    OspProfileCameraContext networkContext(bool initialized = true) {
        return *ospProfileCameraContextOf(
            ospBralixState(camera->address(), "lobby", initialized, camera->httpPort()), std::nullopt, false,
            {});
    }

    // Declaration order matters here: `camera` is taken from `rig`, and `repository` is built from
    // the gateway, the network data source and the session store, so each of these has to come
    // first.
    test::BralixCameraRig rig;
    bralixsim::SimCamera* camera = rig.camera();
    std::shared_ptr<const PreparedLocalCamera> usb =
        ospUsbCamera(QStringLiteral("HZB-AR0233"), QStringLiteral("/dev/video0"), QStringLiteral("UID1"));
    std::shared_ptr<OspFlagGateway> gateway = std::make_shared<OspFlagGateway>();
    std::shared_ptr<LocalCameraMainSessionStore> sessions = std::make_shared<LocalCameraMainSessionStore>();
    HttpClient client;
    BralixRemoteDataSourceImpl bralix{client};
    OspProfileRepositoryImpl repository{*gateway, bralix, *sessions};
    LogCapture log;
};

// Only 2 and 1 have a meaning of their own. Any other code tried, negative ones included, reads as
// disabled and not as a failure, unlike a negative result of a write.
TEST_F(OspFlagRepositoryTest, LocalSdkCodesReadAsFlags) {
    const std::vector<std::pair<int, ZnOspProfileFlag>> cases{{2, ZnOspProfileFlag::enabledAndSave},
                                                              {1, ZnOspProfileFlag::enabled},
                                                              {0, ZnOspProfileFlag::disabled},
                                                              {7, ZnOspProfileFlag::disabled},
                                                              {-2, ZnOspProfileFlag::disabled}};
    for (const auto& [code, expected] : cases) {
        gateway->flagAnswer = code;
        EXPECT_EQ(await(repository.getOspProfileFlag(localContext())), expected) << "SDK code " << code;
    }
    EXPECT_EQ(gateway->calls.first(), "get 7") << "the main session's handle";
}

// The flag goes out as the same code 2 that a read understands. A negative result turns into an
// exception that wraps the code in a text naming the camera, and one error is logged.
TEST_F(OspFlagRepositoryTest, LocalWriteSendsTwoAndARefusedWriteIsAFailure) {
    await(repository.setOspProfileFlag(localContext(), ZnOspProfileFlag::enabledAndSave));
    EXPECT_EQ(gateway->calls, QStringList{"set 7 2"});

    gateway->writeResult = -5;
    const std::exception_ptr failure =
        ospFailureOf(repository.setOspProfileFlag(localContext(), ZnOspProfileFlag::enabledAndSave));
    EXPECT_EQ(failureText(failure),
              "Exception: Failed to set OSP profile flag for HZB-AR0233: Failed to set OSP profile flag "
              "(code: -5)");
    const auto errors = log.withTag(OspProfileRepositoryImpl::kLogTag);
    ASSERT_EQ(errors.size(), 1u);
    EXPECT_EQ(errors[0].message, "Failed to set local camera OSP profile flag");
}

// The new main camera has the same device name but another path and UID, so matching by name alone
// would send the call to the wrong camera.
TEST_F(OspFlagRepositoryTest, StaleLocalContextFindsNoSession) {
    const OspProfileCameraContext stale = localContext();
    // Another camera became the main one.
    openMain(
        ospUsbCamera(QStringLiteral("HZB-AR0233"), QStringLiteral("/dev/video2"), QStringLiteral("UID2")));
    const QString expected = "Bad state: Active local camera session not found. Please reselect the camera.";
    EXPECT_EQ(failureText(ospFailureOf(repository.getOspProfileFlag(stale))), expected);
    // An empty store must give the same message as a store holding another camera.
    sessions->clear();
    EXPECT_EQ(
        failureText(ospFailureOf(repository.setOspProfileFlag(stale, ZnOspProfileFlag::enabledAndSave))),
        expected);
    // Both calls were turned down before reaching the gateway.
    EXPECT_TRUE(gateway->calls.isEmpty());
}

// The flag's text is matched exactly, so "Enabled" is unsupported, while extra keys are ignored. A
// number and a missing key both count as an invalid payload.
TEST_F(OspFlagRepositoryTest, NetworkFlagAnswers) {
    struct Case {
        QByteArray body;
        std::optional<ZnOspProfileFlag> flag;
        QString failure;
    };
    const QString prefix = "Exception: Failed to get OSP profile flag for lobby: FormatException: ";
    const std::vector<Case> cases{
        {R"({"flag": "enabled"})", ZnOspProfileFlag::enabled, {}},
        {R"({"flag": "enabled_and_save", "extra": 1})", ZnOspProfileFlag::enabledAndSave, {}},
        {R"({"flag": "Enabled"})", std::nullopt, prefix + "Unsupported OSP profile flag: Enabled"},
        {R"({"flag": 1})", std::nullopt, prefix + "Invalid OSP profile flag payload"},
        {R"({})", std::nullopt, prefix + "Invalid OSP profile flag payload"},
    };
    for (const Case& c : cases) {
        // The fault replaces the body of this one route, so the simulator's own flag has no say in
        // the answer.
        bralixsim::HttpFault fault;
        fault.body = c.body;
        camera->setFault("GET /profile/osp/flag", fault);
        if (c.flag) {
            EXPECT_EQ(await(repository.getOspProfileFlag(networkContext())), *c.flag) << c.body.toStdString();
        } else {
            EXPECT_EQ(failureText(ospFailureOf(repository.getOspProfileFlag(networkContext()))), c.failure)
                << c.body.toStdString();
        }
    }
}

TEST_F(OspFlagRepositoryTest, NetworkWriteSendsTheWireRecord) {
    await(repository.setOspProfileFlag(networkContext(), ZnOspProfileFlag::enabledAndSave));
    ASSERT_FALSE(camera->requests().isEmpty());
    const auto& put = camera->requests().last();
    EXPECT_EQ(put.method, "PUT");
    EXPECT_EQ(put.rawPath, "/profile/osp/flag");
    // Parsed and compared as a whole, so an additional field in the body would fail, while spacing
    // would not.
    EXPECT_EQ(nlohmann::ordered_json::parse(put.body.toStdString()),
              nlohmann::ordered_json::parse(R"({"flag":"enabled_and_save"})"));
    EXPECT_EQ(camera->state().ospFlag, "enabled_and_save");
}

// The simulated camera holds "enabled", so the disabled answer cannot have come from it. A read
// gives a harmless default, whereas a write fails, since its caller must learn that nothing was
// stored.
TEST_F(OspFlagRepositoryTest, UninitializedNetworkCameraReadsDisabledAndRefusesWrites) {
    camera->state().ospFlag = "enabled";
    // Drops the requests made so far, so an empty list afterwards proves that neither call touched
    // the network.
    camera->clearRequests();
    EXPECT_EQ(await(repository.getOspProfileFlag(networkContext(false))), ZnOspProfileFlag::disabled);
    EXPECT_TRUE(camera->requests().isEmpty());
    const OspProfileCameraContext context = networkContext(false);
    EXPECT_EQ(
        failureText(ospFailureOf(repository.setOspProfileFlag(context, ZnOspProfileFlag::enabledAndSave))),
        "Unsupported operation: OSP profile is unavailable for lobby (" + camera->address() + ")");
    EXPECT_TRUE(camera->requests().isEmpty());
}

// Starts from a context that streams, then changes one condition at a time: a stopped preview or a
// live stream belonging to another camera each make it not streaming.
TEST(OspFlagContextTest, LocalContextNeedsTheMainSession) {
    const auto usb =
        ospUsbCamera(QStringLiteral("HZB-AR0822"), QStringLiteral("/dev/video0"), QStringLiteral(" U "));
    MainCameraState state = ospLocalState(usb);
    MainCameraStreamLiveness live{MainCameraStreamIdentity{CameraType::local, "/dev/video0"}, 3, true};
    const auto context = ospProfileCameraContextOf(state, std::nullopt, true, live);
    ASSERT_TRUE(context && context->local());
    EXPECT_TRUE(context->supportsOsp);
    EXPECT_TRUE(context->isStreaming);
    EXPECT_EQ(context->deviceKey, "HZB-AR0822");
    EXPECT_EQ(context->local()->sessionId, "main-/dev/video0");
    EXPECT_EQ(context->local()->controlMode, ControlMode::uvc) << "a USB camera without a target";
    EXPECT_TRUE(context->local()->supportsEhdr);
    EXPECT_EQ(context->currentFormat, (CameraProfile{1920, 1080, 30, "MJPG"}));

    EXPECT_FALSE(ospProfileCameraContextOf(state, std::nullopt, false, live)->isStreaming)
        << "preview stopped";
    live.identity = MainCameraStreamIdentity{CameraType::local, "/dev/video2"};
    EXPECT_FALSE(ospProfileCameraContextOf(state, std::nullopt, true, live)->isStreaming)
        << "live for another";
    // Without a session there is no context at all, although the camera is still selected. An
    // empty state gives the same result.
    state.session.reset();
    EXPECT_FALSE(ospProfileCameraContextOf(state, std::nullopt, true, live));
    EXPECT_FALSE(ospProfileCameraContextOf(MainCameraState{}, std::nullopt, true, live));
}

// For a network camera the record decides: its own streaming mark is enough even with the preview
// off, while a matching live stream is not. OSP support follows the record's initialized mark.
TEST(OspFlagContextTest, NetworkContextFollowsItsRecord) {
    const MainCameraStreamLiveness live{MainCameraStreamIdentity{CameraType::bralix, "127.0.0.2"}, 1, true};
    MainCameraState state = ospBralixState("127.0.0.2", "lobby", true);
    auto context = ospProfileCameraContextOf(state, std::nullopt, false, live);
    ASSERT_TRUE(context && context->bralix());
    EXPECT_EQ(context->displayName(), "lobby (127.0.0.2)");
    EXPECT_EQ(context->deviceKey, "lobby");
    EXPECT_TRUE(context->supportsOsp);
    EXPECT_FALSE(context->isStreaming) << "neither the preview nor the camera streams";
    state.bralix = state.bralix->copyWith({.isStreaming = true});
    EXPECT_TRUE(ospProfileCameraContextOf(state, std::nullopt, false, live)->isStreaming);
    // The preview is on here, which does not make up for a camera that is not initialized.
    EXPECT_FALSE(
        ospProfileCameraContextOf(ospBralixState("127.0.0.2", "lobby", false), std::nullopt, true, live)
            ->supportsOsp);

    // `context` is still the one built first; the changes to `state` since then did not touch it.
    const ProfileCameraContext mapped = OspProfileCameraContextMapper::toProfileCameraContext(*context);
    ASSERT_TRUE(mapped.bralix());
    EXPECT_EQ(mapped.controlMode, ControlMode::isp);
    EXPECT_EQ(mapped.bralix()->port, 8080);
    EXPECT_EQ(mapped.currentFormat, context->currentFormat);
}

// The name is made of the last 16 characters of the trimmed UID. Nineteen letters from A to S lose
// the first three and start at D, while a UID of exactly 16 is kept whole.
TEST(OspFlagNamingTest, DefaultCopyNames) {
    const auto local = [](const QString& uid) {
        return ospProfileCameraContextOf(
            ospLocalState(ospUsbCamera(QStringLiteral("cam"), QStringLiteral("/dev/video0"), uid)),
            std::nullopt, false, {});
    };
    EXPECT_EQ(OspProfileNamingMapper::defaultProfileNameFor(local("  ABCDEFGHIJKLMNOPQRS  ")),
              "DEFGHIJKLMNOPQRS");
    EXPECT_EQ(OspProfileNamingMapper::defaultProfileNameFor(local(" 0123456789ABCDEF ")), "0123456789ABCDEF");
    // A UID of blanks is empty once trimmed and gets the fixed name, as does a network camera.
    EXPECT_EQ(OspProfileNamingMapper::defaultProfileNameFor(local("   ")), "OSPProfile");
    EXPECT_EQ(OspProfileNamingMapper::defaultProfileNameFor(local("")), "OSPProfile");
    EXPECT_EQ(OspProfileNamingMapper::defaultProfileNameFor(ospProfileCameraContextOf(
                  ospBralixState("127.0.0.2", "lobby", true), std::nullopt, false, {})),
              "OSPProfile");
    // No camera means no name, which a caller can tell apart from the fixed name.
    EXPECT_EQ(OspProfileNamingMapper::defaultProfileNameFor(std::nullopt), "");
}

}  // namespace
}  // namespace zv::test
