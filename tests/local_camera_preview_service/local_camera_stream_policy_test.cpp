/*
 * Checks how LocalCameraStreamPolicy turns a camera, the build kind, the board's compatible file
 * and two environment variables into a stream plan. One test crosses platforms, variable values
 * and camera kinds and compares the DMA choice; the other covers software rendering. In both, the
 * policy is built before the variables change and still has to follow them, so it must read them
 * when resolve() runs and not keep values from its constructor.
 */
#include "features/local_camera/domain/services/local_camera_stream_policy.h"

#include <memory>
#include <optional>
#include <vector>

#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include "local_camera_preview_service/scoped_environment.h"

namespace zv {
namespace {

const QList<LocalCameraFormatEntity> kPolicyFormats{{0, 0, 1280, 720, 30, ZnImageFormat::yuy2}};

std::shared_ptr<const PreparedLocalCamera> usbCamera() {
    return std::make_shared<const UsbLocalCamera>(
        QStringLiteral("HZC-AR0234-C"), QStringLiteral("/dev/video0"), ZnCameraInterfaceType::usb,
        kPolicyFormats, 0, ZnUsbDeviceSpeed::high, QString(), QString(), QString(), QString(), QString());
}

std::shared_ptr<const PreparedLocalCamera> mipiCamera() {
    return std::make_shared<const MipiLocalCamera>(
        QStringLiteral("HZC-IMX900-M"), QStringLiteral("/dev/video4"), ZnCameraInterfaceType::mipiCsi2,
        kPolicyFormats, 0, QString(), QString());
}

class StreamPolicyTest : public ::testing::Test {
protected:
    QTemporaryDir dir;
    // Both variables start out unset, so a value from the shell that runs the tests can't change a
    // result.
    test::ScopedEnvironment dmaMode{"QZ_CAMERA_DMA_MODE", std::nullopt};
    test::ScopedEnvironment software{"LIBGL_ALWAYS_SOFTWARE", std::nullopt};

    QString writeCompatible(const QString& name, const QByteArray& text) {
        const QString path = dir.filePath(name);
        QFile file(path);
        // EXPECT is needed here because gtest's ASSERT macros only work in functions that return
        // void. The QFile closes on return, which flushes the text before the policy reads it.
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        return path;
    }
};

TEST_F(StreamPolicyTest, FrameModeFollowsTheVariableThenTheCameraAndTheBoard) {
    ASSERT_TRUE(dir.isValid());
    // Device-tree text is a list of NUL-separated names; the board name may be in any case.
    const QString piBoard = writeCompatible("pi", QByteArray("Raspberrypi,5-model-b\0brcm,bcm2712", 34));
    // The length is passed because QByteArray would otherwise stop at the first NUL. Here it is 13
    // characters, the NUL and 15 more, which makes 29; a changed name needs a new count.
    const QString otherBoard = writeCompatible("rk", QByteArray("radxa,rock-5b\0rockchip,rk3588", 29));
    const QString noBoardFile = dir.filePath("missing");

    struct Platform {
        const char* name;
        bool embedded;
        QString compatiblePath;
        bool mipiPrefersDma;  // the platform answer for a MIPI camera with the variable unset
    };
    // Only an embedded build on a Raspberry Pi turns DMA down for MIPI. A desktop build ignores
    // the board file even when it names a Pi, and an unreadable file counts as some other board.
    const std::vector<Platform> platforms{
        {"desktop (on a Pi board file)", false, piBoard, true},
        {"embedded on a Raspberry Pi", true, piBoard, false},
        {"embedded on another board", true, otherBoard, true},
        {"embedded, board unreadable", true, noBoardFile, true},
    };
    struct Mode {
        std::optional<QByteArray> value;
        std::optional<bool> forced;  // none: the camera and platform decide
    };
    const std::vector<Mode> modes{
        {std::nullopt, std::nullopt},
        {"force", true},
        {"ON", true},
        {" DMA ", true},
        {"off", false},
        {"Regular", false},
        {"false", false},
        {"garbage", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& platform : platforms) {
        const LocalCameraStreamPolicy policy([embedded = platform.embedded] { return embedded; },
                                             platform.compatiblePath);
        for (const auto& mode : modes) {
            test::ScopedEnvironment env("QZ_CAMERA_DMA_MODE", mode.value);
            for (const bool mipi : {false, true}) {
                SCOPED_TRACE(std::string(platform.name) + ", mode " +
                             (mode.value ? "'" + mode.value->toStdString() + "'" : std::string("unset")) +
                             (mipi ? ", MIPI" : ", USB"));
                const auto camera = mipi ? mipiCamera() : usbCamera();
                // A recognised value wins over camera and platform: "off" gives false even for
                // MIPI on the desktop. With "garbage" nothing is forced, so MIPI there gives true
                // and USB gives false.
                const bool expected = mode.forced.value_or(mipi && platform.mipiPrefersDma);

                EXPECT_EQ(policy.resolve(*camera).preferDmaBuffer, expected);
            }
        }
    }
}

TEST_F(StreamPolicyTest, OnlyTheValueOneTurnsSoftwareRenderingOn) {
    const LocalCameraStreamPolicy policy([] { return false; }, dir.filePath("missing"));
    struct Case {
        std::optional<QByteArray> value;
        bool expected;
    };
    // The match is exact, so "true" leaves software rendering off, unlike the DMA variable, which
    // takes several words.
    const std::vector<Case> cases{{"1", true}, {"true", false}, {"0", false}, {std::nullopt, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.value ? c.value->toStdString() : std::string("unset"));
        test::ScopedEnvironment env("LIBGL_ALWAYS_SOFTWARE", c.value);

        const auto plan = policy.resolve(*usbCamera());

        EXPECT_EQ(plan.enableSoftwareRendering, c.expected);
        EXPECT_FALSE(plan.preferDmaBuffer);
    }
}

}  // namespace
}  // namespace zv
