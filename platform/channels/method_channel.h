#pragma once

#include "platform/channels/method_outcome.h"
#include "platform/json/json_instances.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

namespace platform {

class ChannelHub;
class PluginRegistrar;

// A named method channel of one application instance; a cheap handle that
// any number of places may hold for the same name. The plug-in side sets a
// handler per method, the application side invokes methods.
//
// Calls and replies always travel through the event loop: the handler never
// runs inside invokeMethod, and the reply never arrives inside it either, even
// when the handler answers at once. A method without a handler, a channel
// nobody serves and a registrar that has gone all answer "not implemented",
// as does a handler that throws MissingPluginException; a handler that throws
// PlatformException answers with its error, any other exception becomes the
// error with code "error" and the exception's text.
class MethodChannel {
public:
    using Handler = std::function<QCoro::Task<MethodOutcome>(nlohmann::ordered_json arguments)>;

    MethodChannel(QString name, const PluginRegistrar& registrar);

    const QString& name() const noexcept { return _name; }

    QCoro::Task<MethodOutcome> invokeMethod(QString method, nlohmann::ordered_json arguments = nullptr) const;

    // The value of a success; throws PlatformException for an error answer and
    // MissingPluginException for "not implemented".
    QCoro::Task<nlohmann::ordered_json> invokeMethodOrThrow(QString method,
                                                            nlohmann::ordered_json arguments = nullptr) const;

    // Plug-in side. An empty handler removes the method's handler.
    void setMethodHandler(const QString& method, Handler handler) const;
    // Removes every handler of this channel (a plug-in dropping a per-object channel).
    void removeMethodHandlers() const;

private:
    QString _name;
    std::weak_ptr<ChannelHub> _hub;
};

} // namespace platform
