/*
 * Carries the outcome of work on a camera's host profiles to listeners: a loaded collection, a new
 * default, a saved profile, an activation or a failure. Each event takes its data by value, moves
 * it into private fields and hands it out through const accessors. The shared base keeps the
 * device key and the text layout, and each event overrides typeName and toString, which the layout
 * relies on.
 */
#pragma once

#include <QString>

#include "core/events/base_event.h"
#include "features/os_profile/domain/entities/profile.h"
#include "features/os_profile/domain/entities/profile_activation_result.h"

namespace zv {

// The host profile events; device is the store's camera key.
class ProfileEvent : public BaseEvent {
public:
    explicit ProfileEvent(QString device) : device_(std::move(device)) {}
    // The reference lives only as long as the event, so a listener that keeps the key longer must
    // copy it.
    const QString& device() const { return device_; }

protected:
    // "<Type>(device: <device>, <middle>, timestamp: <timestamp>)"
    QString describe(const QString& middle) const;

private:
    QString device_;
};

// Holds the whole collection, so a listener can show it without loading it again.
class ProfileCollectionLoadedEvent : public ProfileEvent {
public:
    ProfileCollectionLoadedEvent(QString device, ProfileCollection collection)
        : ProfileEvent(std::move(device)), collection_(std::move(collection)) {}
    const ProfileCollection& collection() const { return collection_; }
    QString typeName() const override { return QStringLiteral("ProfileCollectionLoadedEvent"); }
    QString toString() const override;

private:
    ProfileCollection collection_;
};

class DefaultProfileChangedEvent : public ProfileEvent {
public:
    DefaultProfileChangedEvent(QString device, qint64 newDefault, ProfileCollection collection)
        : ProfileEvent(std::move(device)), newDefault_(newDefault), collection_(std::move(collection)) {}
    qint64 newDefault() const { return newDefault_; }
    const ProfileCollection& collection() const { return collection_; }
    QString typeName() const override { return QStringLiteral("DefaultProfileChangedEvent"); }
    QString toString() const override;

private:
    qint64 newDefault_;
    ProfileCollection collection_;
};

class CurrentSettingsSavedAsProfileEvent : public ProfileEvent {
public:
    // Index and collection are stored as given and not checked against each other; the publisher
    // must pass a collection to which the index belongs.
    CurrentSettingsSavedAsProfileEvent(QString device, qint64 savedIndex, ProfileCollection collection)
        : ProfileEvent(std::move(device)), savedIndex_(savedIndex), collection_(std::move(collection)) {}
    qint64 savedIndex() const { return savedIndex_; }
    const ProfileCollection& collection() const { return collection_; }
    QString typeName() const override { return QStringLiteral("CurrentSettingsSavedAsProfileEvent"); }
    QString toString() const override;

private:
    qint64 savedIndex_;
    ProfileCollection collection_;
};

// Has no collection, so a listener keeps the one it last got. The failure comes as text, not as an
// exception, and the operation text tells which step it belongs to.
class ProfileOperationFailedEvent : public ProfileEvent {
public:
    ProfileOperationFailedEvent(QString device, QString operation, QString error)
        : ProfileEvent(std::move(device)), operation_(std::move(operation)), error_(std::move(error)) {}
    const QString& operation() const { return operation_; }
    const QString& error() const { return error_; }
    QString typeName() const override { return QStringLiteral("ProfileOperationFailedEvent"); }
    QString toString() const override;

private:
    QString operation_;
    QString error_;
};

// A stored profile now runs on the camera.
class ProfileActivatedEvent : public ProfileEvent {
public:
    ProfileActivatedEvent(QString device, qint64 activatedIndex, ProfileCollection collection,
                          ProfileActivationResult result)
        : ProfileEvent(std::move(device)),
          activatedIndex_(activatedIndex),
          collection_(std::move(collection)),
          result_(std::move(result)) {}
    qint64 activatedIndex() const { return activatedIndex_; }
    const ProfileCollection& collection() const { return collection_; }
    const ProfileActivationResult& result() const { return result_; }
    QString typeName() const override { return QStringLiteral("ProfileActivatedEvent"); }
    QString toString() const override;

private:
    qint64 activatedIndex_;
    // The collection as loaded at the start of the activation; it is not read again at the end.
    ProfileCollection collection_;
    // Also lists the values the camera did not take, so this event does not by itself mean that
    // the profile was taken whole.
    ProfileActivationResult result_;
};

}  // namespace zv
