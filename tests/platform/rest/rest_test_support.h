#pragma once

#include "fixtures/fake_pbx/fake_pbx_server.h"
#include "platform/log/logger.h"
#include "platform/rest/rest_client.h"
#include "support/run_task.h"

#include <QCoro/QCoroTask>
#include <QEventLoop>
#include <QStringList>
#include <QTimer>

#include <gtest/gtest.h>

#include <chrono>
#include <exception>
#include <memory>
#include <optional>
#include <stdexcept>

namespace resttest {

template <class T> T run(QCoro::Task<T> task, std::chrono::milliseconds limit = std::chrono::seconds(20)) {
    return testsupport::runTask(std::move(task), limit);
}

class CapturingLogger final : public platform::Logger {
public:
    using Logger::log;
    void log(platform::LogLevel, const QString& message) override { lines.append(message); }
    QString all() const { return lines.join(QLatin1Char('\n')); }

    QStringList lines;
};

inline QString qs(const std::string& s) {
    return QString::fromStdString(s);
}

// A fake PBX and a client that trusts its authority.
class RestFixture : public ::testing::Test {
protected:
    platform::RestRequest request(platform::HttpMethod method, const QString& path) const {
        platform::RestRequest r;
        r.method = method;
        r.baseUrl = qs(server.baseUrl());
        r.path = path;
        return r;
    }

    platform::RestResponse send(platform::RestRequest r) { return run(client->send(std::move(r))); }

    // A token for "demo", put into every request of `client`.
    std::string signInDemo() {
        token = server.issueTokens("demo").token;
        client->addRequestInterceptor([this](platform::RestRequest r) {
            r.headers.set("Authorization", QByteArray("Bearer ") + QByteArray::fromStdString(token));
            return r;
        });
        return token;
    }

    fakepbx::FakePbxServer server;
    CapturingLogger log;
    std::unique_ptr<platform::RestClient> client =
        std::make_unique<platform::RestClient>(log, server.caCertificate());
    std::string token;
};

} // namespace resttest
