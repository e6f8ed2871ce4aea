#pragma once

#include <optional>

#include <QString>
#include <QStringList>

namespace zv {

// Where a model on the camera came from, in the order lists show them.
enum class BralixModelSource { demo, uploaded, other };

// One AI model known to a Bralix camera.
struct BralixModelRecord {
    QString id{};
    QString name{};
    // The model's task type as the camera names it.
    QString type{};
    BralixModelSource source = BralixModelSource::other;
    QString status{};
    QString supportLevel{};
    bool canLoad = false;
    bool loaded = false;
    std::optional<QString> adapter{};
    bool pipelineSupported = false;
    bool metadataSupported = false;
    std::optional<QString> metadataType{};
    // One readable text per problem the camera found.
    QStringList validationErrors{};

    BralixModelRecord copyWith(bool newLoaded) const {
        BralixModelRecord copy = *this;
        copy.loaded = newLoaded;
        return copy;
    }

    friend bool operator==(const BralixModelRecord&, const BralixModelRecord&) = default;
};

// The order of models in every list shown to the user.
struct BralixModelRecordOrdering {
    // By source (demo, uploaded, other), then by trimmed name without regard to case, then by id.
    // Negative, zero or positive.
    static int compareForUi(const BralixModelRecord& a, const BralixModelRecord& b);
};

}  // namespace zv
