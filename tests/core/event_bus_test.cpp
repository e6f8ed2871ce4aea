#include "core/events/event_bus.h"

#include <gtest/gtest.h>

#include "core/di/core_providers.h"
#include "core/errors/exceptions.h"
#include "core/errors/failures.h"
#include "support/test_support.h"

using namespace zv;

namespace {

class ProfileEvent : public BaseEvent {
public:
    using BaseEvent::BaseEvent;
};
class OspProfileSavedEvent : public ProfileEvent {
public:
    explicit OspProfileSavedEvent(int slot = 0, QDateTime t = QDateTime::currentDateTime())
        : ProfileEvent(std::move(t)), slot(slot) {}
    QString typeName() const override { return QStringLiteral("OspProfileSavedEvent"); }
    int slot;
};
class ProfileDeletedEvent : public ProfileEvent {
public:
    QString typeName() const override { return QStringLiteral("ProfileDeletedEvent"); }
};
class SimulationEvent : public BaseEvent {
public:
    QString typeName() const override { return QStringLiteral("SimulationEvent"); }
};

// Collects what one subscription receives, by concrete type name.
template <class T>
struct Recorder {
    QObject context;
    QStringList received;
    QMetaObject::Connection connection;
    explicit Recorder(EventBus& bus) {
        connection = bus.on<T>(&context, [this](std::shared_ptr<const T> e) { received << e->typeName(); });
    }
};

}  // namespace

TEST(EventBus, DeliversOnlyAfterReturningToTheEventLoop) {
    EventBus bus;
    Recorder<BaseEvent> all(bus);
    bus.publish(std::make_shared<OspProfileSavedEvent>());
    EXPECT_TRUE(all.received.isEmpty());
    test::settle();
    EXPECT_EQ(all.received, QStringList{"OspProfileSavedEvent"});
}

TEST(EventBus, FiltersBySubtype) {
    EventBus bus;
    Recorder<BaseEvent> all(bus);
    Recorder<ProfileEvent> family(bus);
    Recorder<OspProfileSavedEvent> concrete(bus);
    Recorder<SimulationEvent> other(bus);
    bus.publish(std::make_shared<OspProfileSavedEvent>());
    bus.publish(std::make_shared<ProfileDeletedEvent>());
    bus.publish(std::make_shared<SimulationEvent>());
    test::settle();
    EXPECT_EQ(all.received, (QStringList{"OspProfileSavedEvent", "ProfileDeletedEvent", "SimulationEvent"}));
    EXPECT_EQ(family.received, (QStringList{"OspProfileSavedEvent", "ProfileDeletedEvent"}));
    EXPECT_EQ(concrete.received, QStringList{"OspProfileSavedEvent"});
    EXPECT_EQ(other.received, QStringList{"SimulationEvent"});
}

TEST(EventBus, NoReplayForLateListenersAndNothingAfterUnsubscribing) {
    EventBus bus;
    bus.publish(std::make_shared<SimulationEvent>());  // nobody listens: lost
    Recorder<BaseEvent> early(bus);
    bus.publish(std::make_shared<OspProfileSavedEvent>());
    Recorder<BaseEvent> late(bus);  // subscribed before delivery, after the publish
    test::settle();
    EXPECT_EQ(early.received, QStringList{"OspProfileSavedEvent"});
    EXPECT_TRUE(late.received.isEmpty());

    bus.publish(std::make_shared<ProfileDeletedEvent>());
    QObject::disconnect(early.connection);  // cancelled before delivery
    test::settle();
    EXPECT_EQ(early.received, QStringList{"OspProfileSavedEvent"});
    EXPECT_EQ(late.received, QStringList{"ProfileDeletedEvent"});

    auto gone = std::make_unique<Recorder<BaseEvent>>(bus);
    bus.publish(std::make_shared<SimulationEvent>());
    gone.reset();  // context destroyed: no call into a dead listener
    test::settle();
}

TEST(EventBus, ListenersRunInSubscriptionOrderAndAThrowingOneDoesNotStopTheRest) {
    EventBus bus;
    QObject ctx;
    QStringList calls;
    bus.on<BaseEvent>(&ctx, [&](std::shared_ptr<const BaseEvent>) { calls << "first"; });
    bus.on<BaseEvent>(&ctx,
                      [&](std::shared_ptr<const BaseEvent>) -> void { throw StateError("listener broke"); });
    bus.on<OspProfileSavedEvent>(&ctx, [&](std::shared_ptr<const OspProfileSavedEvent> e) {
        calls << QStringLiteral("third:%1").arg(e->slot);
    });
    bus.publish(std::make_shared<OspProfileSavedEvent>(1));
    bus.publish(std::make_shared<OspProfileSavedEvent>(2));
    test::settle();
    EXPECT_EQ(calls, (QStringList{"first", "third:1", "first", "third:2"}));
}

TEST(EventBus, TextFormNamesTheConcreteType) {
    const QDateTime t(QDate(2026, 5, 6), QTime(7, 8, 9, 123));
    EXPECT_EQ(OspProfileSavedEvent(0, t).toString(),
              "OspProfileSavedEvent(timestamp: 2026-05-06 07:08:09.123)");
}

TEST(EventBus, ProviderGivesTheProcessBusAndDisposalKeepsIt) {
    EventBus* seen = nullptr;
    {
        ProviderContainer c;
        seen = &c.read(eventBusProvider);
        EXPECT_EQ(seen, &EventBus::instance());
    }
    Recorder<BaseEvent> r(EventBus::instance());
    EventBus::instance().publish(std::make_shared<SimulationEvent>());
    test::settle();
    EXPECT_EQ(r.received, QStringList{"SimulationEvent"});
}

TEST(Failures, EqualByKindAndMessage) {
    struct Case {
        const char* name;
        bool equal;
        bool actual;
    };
    const std::vector<Case> cases{
        {"same kind, same message", true, ServerFailure("x") == ServerFailure("x")},
        {"same kind, other message", false, ServerFailure("x") == ServerFailure("y")},
        {"other kind, same message", false, ServerFailure("x") == ProfileFailure("x")},
        {"through base references", true,
         static_cast<const Failure&>(ProfileFailure("p")) == ProfileFailure("p")},
    };
    for (const auto& c : cases) EXPECT_EQ(c.actual, c.equal) << c.name;
}

TEST(Failures, TextForms) {
    EXPECT_EQ(errorText(ServerFailure("Failed to reset 2/5 properties")), "Failed to reset 2/5 properties");
    const ValidationException v("Value mismatch: expected 3, got 4");
    EXPECT_EQ(v.message(), "Value mismatch: expected 3, got 4");
    EXPECT_EQ(errorText(v), "Instance of 'ValidationException'");
    EXPECT_EQ(errorText(ServerException("down")), "Instance of 'ServerException'");
    EXPECT_EQ(errorText(ProfileException("locked")), "Instance of 'ProfileException'");
    try {
        throw ServerException("Service temporarily unavailable.");
    } catch (const DataException& e) {
        EXPECT_EQ(e.message(), "Service temporarily unavailable.");
    }
}
