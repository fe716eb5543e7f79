#pragma once

#include "platform/channels/method_channel.h"
#include "platform/channels/event_channel.h"
#include "platform/channels/plugin_registrar.h"

#include <QString>
#include <nlohmann/json.hpp>
#include <qcoro/qcorotask.h>

#include <cstdint>
#include <map>
#include <vector>

// The browser host as a script: answers "createBrowser" with the next scripted outcome,
// serves each browser's commands and keeps the sink of each browser's events.
class ScriptedHost {
public:
    explicit ScriptedHost(platform::PluginRegistrar& registrar) : _registrar(registrar) {
        _registrar.methodChannel(QStringLiteral("webpane"))
            .setMethodHandler(
                QStringLiteral("createBrowser"),
                [this](nlohmann::ordered_json arguments) -> QCoro::Task<platform::MethodOutcome> {
                    creations.push_back(arguments);
                    co_return createOutcome(creationAnswers.empty() ? platform::MethodOutcome::success(1)
                                                                    : takeFirst());
                });
    }

    platform::MethodOutcome takeFirst() {
        auto outcome = creationAnswers.front();
        creationAnswers.erase(creationAnswers.begin());
        return outcome;
    }

    platform::MethodOutcome createOutcome(platform::MethodOutcome outcome) {
        if (outcome.isSuccess() && outcome.value().is_number_integer()) {
            serve(outcome.value().get<std::int64_t>());
        }
        return outcome;
    }

    void serve(std::int64_t id) {
        const QString name = QStringLiteral("webpane/") + QString::number(id);
        const auto channel = _registrar.methodChannel(name);
        for (const char* method :
             {"loadUrl", "loadHTML", "executeJavaScript", "setToken", "clearAllCookies", "petTexture"}) {
            const QString m = QString::fromLatin1(method);
            channel.setMethodHandler(
                m, [this, id, m](nlohmann::ordered_json argument) -> QCoro::Task<platform::MethodOutcome> {
                    calls.push_back({id, m, argument});
                    co_return platform::MethodOutcome::success(m == QStringLiteral("petTexture") ? 7 : 0);
                });
        }
        _registrar.eventChannel(name + QStringLiteral("/events"))
            .setStreamHandler({[this, id](platform::EventSink sink) { sinks[id] = sink; }, {}});
    }

    void push(std::int64_t id, nlohmann::ordered_json event) { sinks.at(id).success(std::move(event)); }

    int count(const QString& method) const {
        int n = 0;
        for (const auto& call : calls) {
            n += call.method == method ? 1 : 0;
        }
        return n;
    }

    struct Call {
        std::int64_t browser;
        QString method;
        nlohmann::ordered_json argument;
    };
    std::vector<platform::MethodOutcome> creationAnswers;
    std::vector<nlohmann::ordered_json> creations;
    std::vector<Call> calls;
    std::map<std::int64_t, platform::EventSink> sinks;

private:
    platform::PluginRegistrar& _registrar;
};
