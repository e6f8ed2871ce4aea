/*
 * Gives the overlay tests a container whose preferences stay in memory and whose stream status is
 * set by hand, plus a log of the overlay events sent over the shared EventBus. A test builds an
 * OverlayFixture first, reads its providers from the container, and creates an OverlayEventLog
 * before the action whose events it wants to see.
 */
#pragma once

#include <memory>
#include <vector>

#include <QObject>

#include "core/di/provider_container.h"
#include "core/events/event_bus.h"
#include "core/preferences/preference_providers.h"
#include "core/preferences/preference_store.h"
#include "features/preview_overlay/domain/events/preview_overlay_events.h"
#include "features/preview_overlay/presentation/providers/preview_overlay_stream_status.h"
#include "support/test_support.h"

namespace zv::test {

// A memory store that counts its writes.
class CountingPreferenceStore : public PreferenceStore {
public:
    // Counts write calls, not changes: the comma expressions below add one before the inner store
    // is asked, so a repeated value, a failed write or a remove() of an absent key counts too.
    int writes = 0;

    std::optional<QString> getString(const QString& k) const override { return inner_.getString(k); }
    std::optional<bool> getBool(const QString& k) const override { return inner_.getBool(k); }
    std::optional<qint64> getInt(const QString& k) const override { return inner_.getInt(k); }
    std::optional<double> getDouble(const QString& k) const override { return inner_.getDouble(k); }
    std::optional<QStringList> getStringList(const QString& k) const override {
        return inner_.getStringList(k);
    }
    bool setString(const QString& k, const QString& v) override { return ++writes, inner_.setString(k, v); }
    bool setBool(const QString& k, bool v) override { return ++writes, inner_.setBool(k, v); }
    bool setInt(const QString& k, qint64 v) override { return ++writes, inner_.setInt(k, v); }
    bool setDouble(const QString& k, double v) override { return ++writes, inner_.setDouble(k, v); }
    bool setStringList(const QString& k, const QStringList& v) override {
        return ++writes, inner_.setStringList(k, v);
    }
    bool remove(const QString& k) override { return ++writes, inner_.remove(k); }
    bool contains(const QString& k) const override { return inner_.contains(k); }

private:
    InMemoryPreferenceStore inner_;
};

// The overlay events published while it lives, in order.
class OverlayEventLog : public QObject {
public:
    OverlayEventLog() {
        // The handler takes the base event type, so the log holds the overlay events of different
        // kinds in one list and of() sorts them out later.
        EventBus::instance().on<PreviewOverlayEvent>(
            this, [this](std::shared_ptr<const PreviewOverlayEvent> e) { events.push_back(std::move(e)); });
    }
    // Matches T and classes derived from it, keeps the order of publishing, and returns an empty
    // list if none came. The results share ownership with the log.
    template <class T>
    std::vector<std::shared_ptr<const T>> of() const {
        std::vector<std::shared_ptr<const T>> out;
        for (const auto& e : events) {
            if (auto typed = std::dynamic_pointer_cast<const T>(e)) out.push_back(typed);
        }
        return out;
    }
    std::vector<std::shared_ptr<const PreviewOverlayEvent>> events;
};

// A container with the given store and a stream status the test drives.
struct OverlayFixture {
    explicit OverlayFixture(
        std::shared_ptr<PreferenceStore> preferences = std::make_shared<CountingPreferenceStore>())
        : store(std::move(preferences)) {
        // Both overrides are set before a test can read a provider, so nothing is built on the
        // real store or status.
        container.overrideWith(preferenceStoreProvider, store);
        container.overrideWith(previewOverlayStreamStatusProvider, status);
    }
    void setStreaming(bool streaming, bool local = true) { status->setStatus({streaming, local}); }

    // Held as the base type, so a test that wants the write count has to keep its own pointer to
    // the store it passes in.
    std::shared_ptr<PreferenceStore> store;
    std::shared_ptr<PreviewOverlayStreamStatusNotifier> status =
        std::make_shared<PreviewOverlayStreamStatusNotifier>();
    // Declared last and so destroyed first, while the store and the status it was given still
    // exist.
    ProviderContainer container;
};

}  // namespace zv::test
