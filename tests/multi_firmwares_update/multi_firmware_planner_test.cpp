// The batch's pure rules: the camera row, the plan, the per-camera order, the initial target and
// the demonstration cameras.
#include <gtest/gtest.h>

#include "features/multi_firmwares_update/domain/entities/multi_firmware_camera_row.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_developer_fakes.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_initial_version.h"
#include "features/multi_firmwares_update/domain/services/multi_firmware_update_planner.h"

namespace zv::test {
namespace {

// Builds a version without an MCU type. The channel defaults to stable, so only the tests that
// care about beta have to name one.
FirmwareVersion version(const QString& v, FirmwareChannel channel = FirmwareChannel::stable) {
    return FirmwareVersion{v, channel, FirmwareMcuType::none};
}

// Sets just the version and a name derived from it, so "2.0" gives "fw-2.0"; the other artifact
// fields keep their defaults.
FirmwareArtifact artifactOf(const QString& v) {
    FirmwareArtifact a;
    a.version = v;
    a.artifactName = QStringLiteral("fw-") + v;
    return a;
}

// A ready USB row at 1.0 / 5.0 with targets 2.0 / 6.0 and both artifacts.
MultiFirmwareCameraRow readyRow(const QString& path,
                                ZnCameraInterfaceType type = ZnCameraInterfaceType::usb) {
    // Starts from the same placeholder the batch shows while a camera is preparing, then overrides
    // what a ready row needs. Tests take this row and spoil one field, so a changed default here
    // shifts the expected strings in the planner tables below.
    MultiFirmwareCameraRow row = MultiFirmwareCameraRow::preparing(QStringLiteral("HZC-AR0234-C"), path, 0);
    row.interfaceType = type;
    row.prepareStatus = MultiFirmwarePrepareStatus::ready;
    row.currentUvcVersion = QStringLiteral("1.0");
    row.currentSensorVersion = QStringLiteral("5.0");
    row.selectedUvcTarget = version(QStringLiteral("2.0"));
    row.selectedSensorTarget = version(QStringLiteral("6.0"));
    row.selectedUvcArtifact = artifactOf(QStringLiteral("2.0"));
    row.selectedSensorArtifact = artifactOf(QStringLiteral("6.0"));
    return row;
}

// Flattens each task into one string, path:kind:current->target uvc=current UVC version, for
// example "/dev/video0:uvc:1.0->2.0 uvc=1.0". Comparing the resulting lists checks content and
// order at once. The trailing part matters for sensor tasks, which also carry the camera's UVC
// version.
QStringList describe(const QList<MultiFirmwareUpdateTask>& tasks) {
    QStringList out;
    for (const auto& t : tasks) {
        out << t.devicePath + QLatin1Char(':') + firmwareKindWire(t.kind) + QLatin1Char(':') +
                   t.currentVersion + QStringLiteral("->") + t.target.version + QStringLiteral(" uvc=") +
                   t.currentUvcVersion;
    }
    return out;
}

TEST(MultiFirmwarePlannerRow, CopyKeepsWhatIsNotGivenAndClearFlagsWin) {
    MultiFirmwareCameraRow row = readyRow(QStringLiteral("/dev/video0"));
    row.errorMessage = QStringLiteral("old error");
    row.uvcVersions = {version(QStringLiteral("2.0"))};

    // Just three fields are given here. Whatever is left out, such as the old error and the
    // version list, has to come from the source row.
    const MultiFirmwareCameraRow copy = row.copyWith({.taskStatus = MultiFirmwareTaskStatus::running,
                                                      .progress = 40,
                                                      .statusMessage = QStringLiteral("Flashing")});
    EXPECT_EQ(copy.taskStatus, MultiFirmwareTaskStatus::running);
    EXPECT_EQ(copy.progress, 40);
    EXPECT_EQ(copy.errorMessage, QStringLiteral("old error"));
    EXPECT_EQ(copy.selectedUvcArtifact, row.selectedUvcArtifact);
    EXPECT_EQ(copy.uvcVersions, row.uvcVersions);

    // The artifact and the error message are given a new value and a clear flag together. The flag
    // must win, because an absent value means "keep" and so cannot express "remove".
    const MultiFirmwareCameraRow cleared =
        row.copyWith({.selectedUvcArtifact = artifactOf(QStringLiteral("9.9")),
                      .errorMessage = QStringLiteral("new"),
                      .clearSelectedUvcArtifact = true,
                      .clearSelectedSensorArtifact = true,
                      .clearErrorMessage = true});
    EXPECT_FALSE(cleared.selectedUvcArtifact);
    EXPECT_FALSE(cleared.selectedSensorArtifact);
    EXPECT_FALSE(cleared.errorMessage);
    // Clearing an artifact leaves the chosen target in place, so a row can have a target without
    // an artifact. The planner cases below turn that state into an error.
    EXPECT_EQ(cleared.selectedUvcTarget, row.selectedUvcTarget);
}

TEST(MultiFirmwarePlannerRow, PreparingPlaceholderAndDerivedRules) {
    const auto placeholder =
        MultiFirmwareCameraRow::preparing(QStringLiteral("Cam"), QStringLiteral("/dev/x"), 3);
    EXPECT_EQ(placeholder.prepareStatus, MultiFirmwarePrepareStatus::preparing);
    EXPECT_EQ(placeholder.currentUvcVersion, QStringLiteral("N/A"));
    EXPECT_EQ(placeholder.currentSensorVersion, QStringLiteral("N/A"));
    EXPECT_EQ(placeholder.statusMessage, QStringLiteral("Preparing"));
    EXPECT_EQ(placeholder.index, 3);
    // While preparing, a row can be neither selected nor offered for an update, since its versions
    // are still placeholders.
    EXPECT_FALSE(placeholder.canSelect());
    EXPECT_FALSE(placeholder.isUpdateSelectable());

    MultiFirmwareCameraRow same = readyRow(QStringLiteral("/dev/a"));
    // Padding and a trailing newline imitate raw readings. " 2.0 " against target 2.0 and "6.0\n"
    // against 6.0 both count as equal, so nothing is left to update.
    same.currentUvcVersion = QStringLiteral(" 2.0 ");
    same.currentSensorVersion = QStringLiteral("6.0\n");
    EXPECT_FALSE(same.hasPendingUvcTask()) << "versions are compared trimmed";
    EXPECT_FALSE(same.isUpdatable());

    // The UVC versions still differ here (1.0 against 2.0), yet the interface type alone rules the
    // UVC task out. The sensor task, 5.0 to 6.0, keeps the row updatable.
    MultiFirmwareCameraRow mipi = readyRow(QStringLiteral("/dev/b"), ZnCameraInterfaceType::mipiCsi2);
    EXPECT_FALSE(mipi.hasPendingUvcTask());
    EXPECT_TRUE(mipi.hasPendingSensorTask());
    EXPECT_TRUE(mipi.isUpdatable());

    // Selecting and updating are separate questions: an ethernet row can be selected although
    // neither firmware kind can be written to it.
    MultiFirmwareCameraRow ethernet = readyRow(QStringLiteral("/dev/c"), ZnCameraInterfaceType::ethernet);
    EXPECT_FALSE(ethernet.isUpdatable());
    EXPECT_TRUE(ethernet.canSelect());

    // A deferred row has differing versions and both artifacts but is not updatable until it is
    // ready. It may still be selected for an update, unlike the preparing placeholder above.
    MultiFirmwareCameraRow deferred = readyRow(QStringLiteral("/dev/d"));
    deferred.prepareStatus = MultiFirmwarePrepareStatus::deferred;
    EXPECT_FALSE(deferred.isUpdatable());
    EXPECT_TRUE(deferred.isUpdateSelectable());
    EXPECT_TRUE(deferred.canSelect());
}

TEST(MultiFirmwarePlanner, TurnsSelectedReadyRowsIntoTasksAndErrors) {
    struct Case {
        const char* name;
        MultiFirmwareCameraRow row;
        bool selected;
        QStringList tasks;
        std::optional<QString> error;
    };
    const QString p = QStringLiteral("/dev/video0");
    MultiFirmwareCameraRow uvcDone = readyRow(p);
    // The padded version equals the target once trimmed, so no UVC task arises. The sensor task
    // still carries the text untrimmed, which is why the expected string ends in "uvc= 2.0 ".
    uvcDone.currentUvcVersion = QStringLiteral(" 2.0 ");
    MultiFirmwareCameraRow unread = readyRow(p);
    // "N/A" gets no special treatment: it simply differs from "2.0", so a camera whose version
    // could not be read is still planned for an update.
    unread.currentUvcVersion = QStringLiteral("N/A");
    MultiFirmwareCameraRow noUvcArtifact = readyRow(p);
    noUvcArtifact.selectedUvcArtifact.reset();
    // Copied from the row that already lacks its UVC artifact, so after the next line both are
    // missing.
    MultiFirmwareCameraRow noArtifacts = noUvcArtifact;
    noArtifacts.selectedSensorArtifact.reset();
    MultiFirmwareCameraRow noUvcTarget = readyRow(p);
    // The artifact stays while the target goes. Without a target there is nothing to do for that
    // kind, so this gives no task and no error, unlike a target without an artifact.
    noUvcTarget.selectedUvcTarget.reset();
    // One row per case, with the expected tasks in the format of describe(). In the last case both
    // kinds lack an artifact but one error remains, the sensor one, because a path holds a single
    // message and the sensor check has the final word.
    const QList<Case> cases = {
        {"both pending",
         readyRow(p),
         true,
         {"/dev/video0:uvc:1.0->2.0 uvc=1.0", "/dev/video0:sensor:5.0->6.0 uvc=1.0"},
         std::nullopt},
        {"not selected", readyRow(p), false, {}, std::nullopt},
        {"uvc already at target", uvcDone, true, {"/dev/video0:sensor:5.0->6.0 uvc= 2.0 "}, std::nullopt},
        {"unread version differs",
         unread,
         true,
         {"/dev/video0:uvc:N/A->2.0 uvc=N/A", "/dev/video0:sensor:5.0->6.0 uvc=N/A"},
         std::nullopt},
        {"mipi has no uvc",
         readyRow(p, ZnCameraInterfaceType::mipiCsi2),
         true,
         {"/dev/video0:sensor:5.0->6.0 uvc=1.0"},
         std::nullopt},
        {"ethernet gives nothing", readyRow(p, ZnCameraInterfaceType::ethernet), true, {}, std::nullopt},
        {"unknown gives nothing", readyRow(p, ZnCameraInterfaceType::unknown), true, {}, std::nullopt},
        {"no uvc target", noUvcTarget, true, {"/dev/video0:sensor:5.0->6.0 uvc=1.0"}, std::nullopt},
        {"uvc artifact missing",
         noUvcArtifact,
         true,
         {"/dev/video0:sensor:5.0->6.0 uvc=1.0"},
         QStringLiteral("Missing UVC firmware artifact.")},
        {"both artifacts missing",
         noArtifacts,
         true,
         {},
         QStringLiteral("Missing Sensor firmware artifact.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QSet<QString> selected;
        // An unselected case passes an empty set, so the row is ready and pending but must be
        // passed over.
        if (c.selected) selected.insert(p);
        const MultiFirmwareUpdatePlan plan = MultiFirmwareUpdatePlanner().plan({c.row}, selected);
        EXPECT_EQ(describe(plan.tasks), c.tasks);
        EXPECT_EQ(plan.errorFor(p), c.error);
        EXPECT_EQ(plan.errors.size(), c.error ? 1 : 0);
        // An error makes the whole plan unusable, even when it still holds a task, as in "uvc
        // artifact missing" where the sensor task remains.
        EXPECT_EQ(plan.isUsable(), !c.error);
    }
}

TEST(MultiFirmwarePlanner, RowsThatAreNotReadyGiveNeitherTaskNorError) {
    for (auto status : {MultiFirmwarePrepareStatus::preparing, MultiFirmwarePrepareStatus::deferred,
                        MultiFirmwarePrepareStatus::failed, MultiFirmwarePrepareStatus::disconnected}) {
        MultiFirmwareCameraRow row = readyRow(QStringLiteral("/dev/a"));
        row.prepareStatus = status;
        // A ready row without this artifact would give an error, so the empty error list shows
        // that the prepare status is what silences the row.
        row.selectedUvcArtifact.reset();
        const auto plan = MultiFirmwareUpdatePlanner().plan({row}, {QStringLiteral("/dev/a")});
        EXPECT_TRUE(plan.tasks.isEmpty());
        EXPECT_TRUE(plan.errors.isEmpty());
    }
}

TEST(MultiFirmwarePlanner, KeepsRowOrderAndErrorOrderAcrossCameras) {
    MultiFirmwareCameraRow b = readyRow(QStringLiteral("/dev/b"));
    b.selectedSensorArtifact.reset();
    MultiFirmwareCameraRow a = readyRow(QStringLiteral("/dev/a"));
    a.selectedUvcArtifact.reset();
    const MultiFirmwareCameraRow c = readyRow(QStringLiteral("/dev/c"), ZnCameraInterfaceType::mipiCsi2);
    // The rows come as b, a, c while the selection names a, b, c. Tasks and errors must both
    // follow the rows, because the selection is a set and has no order to rely on.
    const auto plan = MultiFirmwareUpdatePlanner().plan(
        {b, a, c}, {QStringLiteral("/dev/a"), QStringLiteral("/dev/b"), QStringLiteral("/dev/c")});
    // Camera b loses its sensor task and a its UVC task, each to a missing artifact; c is MIPI and
    // has a sensor task alone. That leaves one task per camera.
    EXPECT_EQ(describe(plan.tasks),
              (QStringList{"/dev/b:uvc:1.0->2.0 uvc=1.0", "/dev/a:sensor:5.0->6.0 uvc=1.0",
                           "/dev/c:sensor:5.0->6.0 uvc=1.0"}));
    // Stops the test here on a wrong count, since the next lines index into the list.
    ASSERT_EQ(plan.errors.size(), 2);
    EXPECT_EQ(plan.errors[0].first, QStringLiteral("/dev/b"));
    EXPECT_EQ(plan.errors[1].first, QStringLiteral("/dev/a"));
}

TEST(MultiFirmwarePlannerScheduler, PutsUvcTasksFirstKeepingTheirOrder) {
    // The target version serves as a label, so the order of the result can be read from the
    // versions alone.
    auto task = [](FirmwareKind kind, const char* v) {
        MultiFirmwareUpdateTask t;
        t.devicePath = QStringLiteral("/dev/a");
        t.kind = kind;
        t.target = version(QString::fromLatin1(v));
        return t;
    };
    // The kinds alternate on purpose. s1, u1, s2, u2 must become u1, u2, s1, s2: a stable split by
    // kind, where a plain sort could swap tasks of the same kind.
    const QList<MultiFirmwareUpdateTask> in{task(FirmwareKind::sensor, "s1"), task(FirmwareKind::uvc, "u1"),
                                            task(FirmwareKind::sensor, "s2"), task(FirmwareKind::uvc, "u2")};
    QStringList order;
    for (const auto& t : MultiFirmwareUpdateSchedulerPolicy().orderTasksForCamera(in))
        order << t.target.version;
    EXPECT_EQ(order, (QStringList{"u1", "u2", "s1", "s2"}));
}

TEST(MultiFirmwarePlannerInitialVersion, PicksTheHighestComparableVersion) {
    struct Case {
        QStringList offered;
        std::optional<QString> chosen;
    };
    // Parts compare as numbers, so 1.10 beats 1.2. Text that is no version loses to any that is,
    // wherever it stands; if none can be compared, the first offered is taken. "v2.0" and "2.0.0"
    // count as equal, so the first stays, and an empty list gives no choice.
    const QList<Case> cases = {
        {{}, std::nullopt},
        {{"1.2", "1.10"}, QStringLiteral("1.10")},
        {{"2.0", "1.5", "abc"}, QStringLiteral("2.0")},
        {{"abc", "1.5"}, QStringLiteral("1.5")},
        {{"abc", "xyz"}, QStringLiteral("abc")},
        {{"v2.0", "2.0.0"}, QStringLiteral("v2.0")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.offered.join(QLatin1Char(',')).toStdString());
        QList<FirmwareVersion> list;
        for (const QString& v : c.offered) list << version(v);
        const auto chosen = selectInitialFirmwareVersion(list);
        // Compares the version text rather than its numeric value, so the case with two equal
        // spellings can tell which one was kept.
        EXPECT_EQ(chosen ? std::optional<QString>(chosen->version) : std::nullopt, c.chosen);
    }
    // Of equal versions the earlier (here the beta one) stays.
    const auto equal = selectInitialFirmwareVersion(
        {version(QStringLiteral("3.0"), FirmwareChannel::beta), version(QStringLiteral("3.0"))});
    ASSERT_TRUE(equal);
    EXPECT_EQ(equal->channel, FirmwareChannel::beta);
}

TEST(MultiFirmwarePlannerDeveloperFakes, FillUpToEightDevicesSkippingListedPaths) {
    QList<QuorbelDiscoveredDevice> real;
    for (int i = 0; i < 3; ++i) {
        // Doubling the number gives the paths /dev/video0, /dev/video2 and /dev/video4.
        real << QuorbelDiscoveredDevice::fromDiscoveryText(i,
                                                           QStringLiteral("Cam (/dev/video%1)").arg(i * 2));
    }
    const auto filled = MultiFirmwareDeveloperFakes::fillDeviceList(real);
    // Three real cameras plus five fakes make eight.
    ASSERT_EQ(filled.size(), 8);
    for (int n = 0; n < 5; ++n) {
        const auto& d = filled[3 + n];
        EXPECT_EQ(d.devicePath, QStringLiteral("developer://multi-firmware/fake-%1").arg(n));
        // Fakes are numbered from 0 by themselves, not by their place in the list: filled[3] has
        // index 0, the same as the first real camera. The path, not the index, tells the devices
        // apart.
        EXPECT_EQ(d.index, n);
        EXPECT_EQ(d.name,
                  MultiFirmwareDeveloperFakes::camera(n).name + QStringLiteral(" (") + d.devicePath + ")");
        EXPECT_EQ(d.rawName, d.name);
    }

    QList<QuorbelDiscoveredDevice> withFake = real;
    // Four entries are listed now, one of them fake 0. Four more are needed, so fakes 1 to 4 are
    // added and the last is number 4 rather than 3.
    withFake << QuorbelDiscoveredDevice{0, QString(), QString(), MultiFirmwareDeveloperFakes::devicePath(0)};
    const auto refilled = MultiFirmwareDeveloperFakes::fillDeviceList(withFake);
    ASSERT_EQ(refilled.size(), 8);
    EXPECT_EQ(refilled.last().devicePath, MultiFirmwareDeveloperFakes::devicePath(4))
        << "fake 0 was already there";

    QList<QuorbelDiscoveredDevice> eight;
    for (int i = 0; i < 8; ++i)
        eight << QuorbelDiscoveredDevice::fromDiscoveryText(i, QStringLiteral("C (/dev/v%1)").arg(i));
    // With eight real devices there is no room left, and the list comes back unchanged.
    EXPECT_EQ(MultiFirmwareDeveloperFakes::fillDeviceList(eight), eight);
}

TEST(MultiFirmwarePlannerDeveloperFakes, FakeRowOffersBetaThenStableAndPicksStable) {
    const auto devices = MultiFirmwareDeveloperFakes::fillDeviceList({});
    const MultiFirmwareCameraRow usb = MultiFirmwareDeveloperFakes::row(devices[2]);
    EXPECT_EQ(usb.deviceName, QStringLiteral("HZC-AR0821-C"));
    EXPECT_EQ(usb.interfaceType, ZnCameraInterfaceType::usb);
    EXPECT_EQ(usb.currentUvcVersion, QStringLiteral("26.02.00.00"));
    EXPECT_EQ(usb.currentSensorVersion, QStringLiteral("25.02.00.00"));
    EXPECT_EQ(usb.uvcVersions,
              (QList<FirmwareVersion>{version(QStringLiteral("26.03.00.00"), FirmwareChannel::beta),
                                      version(QStringLiteral("26.04.00.00"))}));
    // The stable 26.04 is also the higher number, so it is chosen although the beta 26.03 comes
    // first in the list.
    EXPECT_EQ(usb.selectedUvcTarget, version(QStringLiteral("26.04.00.00")));
    ASSERT_TRUE(usb.selectedUvcArtifact);
    EXPECT_EQ(usb.selectedUvcArtifact->artifactName, QStringLiteral("developer-uvc-26.04.00.00.img"));
    EXPECT_TRUE(usb.selectedUvcArtifact->url.endsWith(QLatin1String("/uvc/26.04.00.00.img")));
    EXPECT_EQ(usb.selectedUvcArtifact->releaseNotes, QStringList{"Developer mode fake firmware artifact"});
    ASSERT_TRUE(usb.selectedSensorArtifact);
    EXPECT_EQ(usb.selectedSensorArtifact->artifactName, QStringLiteral("developer-sensor-25.04.00.00.bin"));
    EXPECT_TRUE(usb.isUpdatable());
    EXPECT_EQ(usb.statusMessage, QStringLiteral("Ready"));

    // Fake 1 is a MIPI camera: it gets no UVC version, list or target, but does get a sensor
    // target.
    const MultiFirmwareCameraRow mipi = MultiFirmwareDeveloperFakes::row(devices[1]);
    EXPECT_EQ(mipi.deviceName, QStringLiteral("KROB-AR0821-C"));
    EXPECT_EQ(mipi.currentUvcVersion, QStringLiteral("N/A"));
    EXPECT_TRUE(mipi.uvcVersions.isEmpty());
    EXPECT_FALSE(mipi.selectedUvcTarget);
    EXPECT_EQ(mipi.selectedSensorTarget, version(QStringLiteral("25.03.00.00")));

    // Camera names repeat as the number grows, so numbers beyond the eight-device list, such as 11
    // below, still give a camera.
    EXPECT_EQ(MultiFirmwareDeveloperFakes::camera(6).name, MultiFirmwareDeveloperFakes::camera(0).name);
    EXPECT_EQ(MultiFirmwareDeveloperFakes::camera(11).name, QStringLiteral("UVC-PDB-GM2-1CAM-AR0522-C"));
}

}  // namespace
}  // namespace zv::test
