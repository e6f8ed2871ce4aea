/*
 * Provides the doubles and helpers shared by the profile tests: a home folder holding a profiles
 * file, an event recorder, and in-memory repositories for properties, the stream device and
 * profile activation. The fakes write each recorded call into a string list before they suspend or
 * fail, so a test can check the order of calls even when one of them throws. Public fields steer
 * the outcome: a test sets the values, failure switches or hooks first, then awaits the call.
 * Tasks that may fail are passed through failureOf, which turns the thrown error into a value to
 * compare.
 */
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <vector>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QStringList>

#include <gtest/gtest.h>
#include <qcoro/qcorotask.h>

#include "core/async/async.h"
#include "core/errors/app_errors.h"
#include "core/events/event_bus.h"
#include "features/bralix/domain/exceptions/bralix_exceptions.h"
#include "features/bralix/domain/repositories/bralix_repository.h"
#include "features/os_profile/domain/events/profile_events.h"
#include "features/os_profile/domain/repositories/profile_activation_repository.h"
#include "features/property_controls/domain/exceptions/property_control_exceptions.h"
#include "features/property_controls/domain/repositories/property_repository.h"
#include "support/private_home.h"
#include "support/test_support.h"

namespace zv {

// Failures name the property and the values instead of the record's bytes.
inline void PrintTo(const UntakenProfileProperty& p, std::ostream* os) {
    *os << p.id.toString().toStdString() << ": " << p.asked << " asked, ";
    // For this kind and for a failed read-back the function returns before the held value is
    // printed, so a failure message never shows a held value for a property that could not be
    // read.
    if (p.kind == UntakenProfileProperty::Kind::noSuchControl) {
        *os << "no such control";
        return;
    }
    if (p.kind == UntakenProfileProperty::Kind::readBackFailed) {
        *os << "read-back failed: " << p.failure.toStdString();
        return;
    }
    *os << p.held << " held";
    // The range is optional; without one the line ends after the held value.
    if (p.range)
        *os << " (range " << p.range->min << ".." << p.range->max << " step " << p.range->step << ")";
}

}  // namespace zv

namespace zv::test {

// A private home (private_home.h) that also reads and writes the profiles file kept under it.
class ProfilesHome : public PrivateHome {
public:
    QString storePath() const {
        return filePath(QStringLiteral(".local/share/ZantriViewer/linux/profiles.json"));
    }

    // Returns void because ASSERT_TRUE needs that. A failed open ends only this helper, not the
    // test that called it.
    void writeStore(const QByteArray& bytes) const {
        // QFile::open does not create folders, so the parents are made first. WriteOnly then
        // truncates, which means each call replaces the whole file.
        QDir().mkpath(QFileInfo(storePath()).absolutePath());
        QFile f(storePath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    }
    // A store that does not exist and one that is empty both read as an empty array.
    QByteArray readStore() const {
        QFile f(storePath());
        if (!f.open(QIODevice::ReadOnly)) return {};
        return f.readAll();
    }
};

// Uses ADD_FAILURE instead of ASSERT because the function returns a value: a missing fixture marks
// the test as failed, and the caller still gets an empty array.
inline QByteArray fixture(const char* name) {
    QFile f(QStringLiteral(ZV_OS_PROFILE_DATA "/") + QLatin1String(name));
    if (!f.open(QIODevice::ReadOnly)) ADD_FAILURE() << "missing fixture " << name;
    return f.readAll();
}

// Every ProfileEvent the bus delivers while it lives.
class ProfileEventLog {
public:
    // The callback captures this, so the log has to stay at its address; the QObject member also
    // makes the class non-copyable.
    explicit ProfileEventLog(EventBus& bus) {
        bus.on<ProfileEvent>(&context_,
                             [this](std::shared_ptr<const ProfileEvent> e) { events.push_back(e); });
    }
    // Picks out the events of one type in the order they arrived. The dynamic cast also matches
    // classes derived from T.
    template <class T>
    std::vector<std::shared_ptr<const T>> of() const {
        std::vector<std::shared_ptr<const T>> out;
        for (const auto& e : events) {
            if (auto t = std::dynamic_pointer_cast<const T>(e)) out.push_back(t);
        }
        return out;
    }
    std::vector<std::shared_ptr<const ProfileEvent>> events;

private:
    QObject context_;
};

// Answers property reads from a table; ids in `failing` (or every id when failAll) fail. Records
// each read as "<IdText>@<uvc|isp>".
class FakePropertyRepository final : public PropertyRepository {
public:
    // An id missing from this table is answered with a default PropertyValue, not with an error.
    std::map<PropertyIdentifier, PropertyValue> values;
    std::set<PropertyIdentifier> failing;
    // Takes precedence over noAnswer, because it is checked first.
    bool failAll = false;
    // Every read runs out of time, as on a camera that stopped answering.
    bool noAnswer = false;
    QStringList reads;
    // How many reads were waiting at once at most: all of a family are issued before any answers.
    int inFlight = 0;
    int maxInFlight = 0;

    QCoro::Task<PropertyValue> getPropertyValue(PropertyOperationTarget target,
                                                PropertyIdentifier id) override {
        // Runs before the first suspension, so the list shows the order in which reads were
        // issued, whatever order they finish in.
        reads.append(id.toString() + QLatin1Char('@') + controlModeName(target.controlMode));
        ++inFlight;
        maxInFlight = std::max(maxInFlight, inFlight);
        // Suspending here lets the caller issue further reads before this one is answered. Three
        // reads started together raise inFlight to 1, 2 and 3, and maxInFlight stays at 3; reads
        // awaited one by one never take it above 1.
        auto pause = delay(1);
        co_await std::move(pause);
        // Counted down before the failure checks, so a read that throws does not stay counted as
        // waiting.
        --inFlight;
        if (failAll || failing.count(id)) throw StateError(QStringLiteral("no answer"));
        if (noAnswer) {
            throw PropertyTimeoutException(
                QStringLiteral("Timeout: get property value did not complete within 3 seconds"));
        }
        const auto it = values.find(id);
        PropertyValue v = it == values.end() ? PropertyValue{} : it->second;
        co_return v;
    }
    QCoro::Task<Property> getProperty(PropertyOperationTarget, PropertyIdentifier) override {
        throw StateError(QStringLiteral("unused"));
        // Never reached, but the co_return makes the function a coroutine: the error is then
        // stored in the task and appears when it is awaited, not at the call itself. The other
        // unused methods rely on the same thing.
        co_return Property{IspPropertyId::brightness};
    }
    QCoro::Task<PropertyRange> getPropertyRange(PropertyOperationTarget, PropertyIdentifier) override {
        throw StateError(QStringLiteral("unused"));
        co_return PropertyRange{};
    }
    QCoro::Task<void> setPropertyValue(PropertyOperationTarget, PropertyIdentifier, int,
                                       std::optional<int>) override {
        throw StateError(QStringLiteral("unused"));
        co_return;
    }
    QCoro::Task<int> getCurrentExposure(PropertyOperationTarget) override { co_return 0; }
    QCoro::Task<int> getCurrentGain(PropertyOperationTarget) override { co_return 0; }
};

// Records the stream format writes; the write fails when told to.
class FakeBralixRepository final : public BralixRepository {
public:
    // Must point at the test's own list before updateStreamFormat is called, since it is used
    // there without a check. Sharing one list lets a test see the writes in sequence with other
    // steps it logs.
    QStringList* steps = nullptr;
    bool failUpdate = false;

    QCoro::Task<void> updateStreamFormat(QString ip, int port, QString format, int framerate, int height,
                                         int width) override {
        // The parameters arrive as framerate, height, width, but the entry reads width first: 30,
        // 48, 64 with YUY2 ends in "YUY2 64x48@30". The write is logged before the failure check,
        // so a failed one is listed too.
        steps->append(QStringLiteral("put %1:%2 %3 %4x%5@%6")
                          .arg(ip, QString::number(port), format, QString::number(width),
                               QString::number(height), QString::number(framerate)));
        if (failUpdate) throw BralixStreamException(QStringLiteral("Failed to update Bralix stream format"));
        co_return;
    }

    QCoro::Task<QList<BralixEntity>> discoverDevices() override { co_return QList<BralixEntity>{}; }
    QCoro::Task<BralixSystemStatus> getSystemStatus(QString, int) override { co_return BralixSystemStatus{}; }
    QCoro::Task<QList<BralixCodec>> getCodecs(QString, int) override { co_return QList<BralixCodec>{}; }
    QCoro::Task<QList<BralixStreamFormat>> getStreamFormats(QString, int) override {
        co_return QList<BralixStreamFormat>{};
    }
    QCoro::Task<BralixStreamStatus> getStreamStatus(QString, int) override { co_return BralixStreamStatus{}; }
    QCoro::Task<QString> startStream(QString, int, QString, QString, int, int, int) override {
        co_return QString();
    }
    QCoro::Task<void> stopStream(QString, int) override { co_return; }
    QCoro::Task<void> updateCodec(QString, int, QString) override { co_return; }
    QCoro::Task<QList<BralixModelRecord>> getAiModels(QString, int) override {
        co_return QList<BralixModelRecord>{};
    }
    QCoro::Task<BralixModelRecord> loadAiModelById(QString, int, QString) override {
        throw StateError(QStringLiteral("unused"));
        co_return BralixModelRecord{};
    }
    QCoro::Task<BralixModelRecord> uploadAiModelPackage(QString, int, QString) override {
        throw StateError(QStringLiteral("unused"));
        co_return BralixModelRecord{};
    }
};

// The failure of a task, or nullptr when it completes.
template <class T>
std::exception_ptr failureOf(QCoro::Task<T>&& task) {
    // The task's result is dropped. Catching everything keeps the original exception object and
    // type, so the caller can rethrow it or turn it into text.
    try {
        await(std::move(task));
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// Records what it is asked to do; each step fails with its error when one is set, and runs its hook
// (in the middle of the call) when one is given.
class FakeProfileActivationRepository final : public ProfileActivationRepository {
public:
    QStringList calls;
    std::optional<QString> activateError;
    std::optional<QString> saveOspError;
    std::function<void()> duringSaveOsp;
    // What every activation reports the camera did not take.
    UntakenProfileProperties untaken;

    // The call is logged before the pause, so it is listed even when activateError makes it fail.
    QCoro::Task<UntakenProfileProperties> activateProfile(
        std::shared_ptr<const CameraIdentity> camera, CompleteProfile profile,
        std::optional<ProfileLocalSessionContext>) override {
        calls.append(QStringLiteral("activate ") + profile.profileName + QStringLiteral(" on ") +
                     camera->displayName());
        auto pause = delay(1);
        co_await std::move(pause);
        if (activateError) throw PlainException(*activateError);
        // A copy is returned, so the configured list stays in place for the next activation.
        UntakenProfileProperties copy = untaken;
        co_return copy;
    }
    QCoro::Task<CompleteProfile> loadOspProfile(std::shared_ptr<const CameraIdentity>,
                                                std::optional<ProfileLocalSessionContext>) override {
        throw StateError(QStringLiteral("unused"));
        co_return CompleteProfile{};
    }
    QCoro::Task<void> saveOspProfile(ProfileCameraContext context) override {
        calls.append(QStringLiteral("save osp on ") + context.displayName());
        auto pause = delay(1);
        co_await std::move(pause);
        // The hook runs after the suspension and before the error check, so a hook that sets
        // saveOspError makes this same call fail.
        if (duringSaveOsp) duringSaveOsp();
        if (saveOspError) throw PlainException(*saveOspError);
    }
};

}  // namespace zv::test
