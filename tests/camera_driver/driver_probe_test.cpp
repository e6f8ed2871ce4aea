// driver_probe as its user runs it against the simulated registry on loopback.
#include <QDir>
#include <QProcess>
#include <QProcessEnvironment>
#include <QTemporaryDir>
#include <QUrl>

#include <gtest/gtest.h>

#include "firmware_catalogue_peer.h"
#include "support/test_support.h"

namespace zv {
namespace {

// A registry address may hold a user and password: what the tool prints of a failure, from the
// catalog's request to the package's download, names the address without them.
TEST(DriverProbe, AFailurePrintsTheRegistryWithoutItsPassword) {
#ifndef ZV_DRIVER_PROBE_PROGRAM
    // Without the build's macro there is no program path to start, so the test reports itself
    // skipped rather than failed.
    GTEST_SKIP() << "driver_probe is not built";
#else
    fwpeer::FirmwareCataloguePeer peer;
    QString error;
    // Port 0 lets the system pick a free port. The base address is known only after this start, so
    // the redirect targets and expected texts below are built after it.
    ASSERT_TRUE(peer.start(QStringLiteral("127.0.0.1"), 0, &error)) << error.toStdString();
    QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    struct Case {
        const char* name;
        fwpeer::Fault fault;
        QString says;  // what the tool prints of it
    };
    fwpeer::Fault movedCatalog(QStringLiteral("/api/v1/driver/catalog/*"), 1);
    movedCatalog.redirectTo = peer.baseUrl() + QStringLiteral("/moved");
    fwpeer::Fault movedResolution(QStringLiteral("/api/v1/driver/resolutions/*"), 1);
    movedResolution.redirectTo = peer.baseUrl() + QStringLiteral("/moved");
    fwpeer::Fault hugeCatalog(QStringLiteral("/api/v1/driver/catalog/*"), 1);
    // 64 MiB, that is 67108864 bytes, so that the tool gives the answer up as too large.
    hugeCatalog.floodBytes = 64 * 1024 * 1024;
    // Each expected text is built from the peer's own base address, which has no user or password.
    // A match therefore shows both that the right failure was reported and that the address was
    // printed without them.
    const std::vector<Case> cases{
        {"catalog redirected", movedCatalog,
         QStringLiteral("Refused redirect (HTTP 302) from ") + peer.baseUrl() +
             QStringLiteral("/api/v1/driver/catalog/nvidia to ")},
        {"resolution redirected", movedResolution,
         QStringLiteral("Refused redirect (HTTP 302) from ") + peer.baseUrl() +
             QStringLiteral("/api/v1/driver/resolutions/nvidia to ")},
        {"catalog too large", hugeCatalog,
         QStringLiteral("Answer of ") + peer.baseUrl() +
             QStringLiteral("/api/v1/driver/catalog/nvidia is larger")},
    };
    // Every password ends in a part holding "Secret" that URL encoding leaves alone: "Top@Secret:"
    // becomes "Top%40Secret%3A". One search for that word thus catches a leak in plain or encoded
    // form. Keep the word in any password added here.
    for (const QString& password : {QStringLiteral("TopSecret"), QStringLiteral("Top Secret"),
                                    QStringLiteral("Top@Secret:"), QString::fromUtf8("T\xC3\xB6pSecret")}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(c.name + (", " + password).toStdString());
            // One peer serves all twelve runs, so the fault is set anew before each.
            peer.setFaults({c.fault});
            QUrl registry(peer.baseUrl());
            registry.setUserName(QStringLiteral("user"));
            registry.setPassword(password);
            QProcess probe;
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            // HOME and the working directory both point into the temporary folder, so that what
            // the tool keeps under either stays out of the real user's home.
            env.insert(QStringLiteral("HOME"), home.path());
            probe.setProcessEnvironment(env);
            probe.setWorkingDirectory(home.path());
            probe.start(QStringLiteral(ZV_DRIVER_PROBE_PROGRAM),
                        {QStringLiteral("--family"), QStringLiteral("nvidia"), QStringLiteral("--developer"),
                         QStringLiteral("--prepare"), QStringLiteral("--registry"),
                         QString::fromLatin1(registry.toEncoded())});
            // The peer answers from this event loop while the tool runs.
            ASSERT_TRUE(test::waitUntil([&] { return probe.state() == QProcess::NotRunning; }, 30000));
            // Both streams are joined, so the password check below covers the tool's error output
            // as well as its normal output.
            const QString out =
                QString::fromLocal8Bit(probe.readAllStandardOutput() + probe.readAllStandardError());
            EXPECT_EQ(probe.exitCode(), 1) << out.toStdString();
            EXPECT_TRUE(out.contains(c.says)) << out.toStdString();
            EXPECT_FALSE(out.contains(QStringLiteral("Secret"))) << out.toStdString();
        }
    }
#endif
}

}  // namespace
}  // namespace zv
