#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include "sim_types.h"

namespace bralixsim {

class SimCamera;

struct RouteMatch {
    QString key;               // empty: no route has this path
    QStringList parameters;    // the {name} / {id} segments, decoded
    bool wrongMethod = false;  // the path exists under another method
};

RouteMatch matchRoute(const QByteArray& method, const QStringList& segments);

struct RouteAnswer {
    int status = 200;
    QByteArray body;
    bool eventStream = false;  // open the inference event stream instead of answering
};

// Runs a matched route against the camera's state; fills the record's upload details.
RouteAnswer runRoute(SimCamera& camera, const RouteMatch& match, RequestRecord& record);

QByteArray errorBody(const QString& message);

}  // namespace bralixsim
