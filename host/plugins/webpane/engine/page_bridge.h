#pragma once

#include <QObject>
#include <QString>

#include <functional>

namespace host {

// The object the injected function talks to over the page's web channel.
class PageBridge : public QObject {
    Q_OBJECT
public:
    explicit PageBridge(std::function<void(const QString&)> received) : _received(std::move(received)) {}

public slots:
    void post(const QString& text) { _received(text); }

private:
    std::function<void(const QString&)> _received;
};

} // namespace host
