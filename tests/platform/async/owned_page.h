#pragma once

#include "platform/async/owned_task.h"

#include <QCoroTask>
#include <QWidget>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace asynctest {

using Journal = std::shared_ptr<std::vector<std::string>>;

// Writes "frame gone" when the coroutine frame that holds it is destroyed.
struct FrameMark {
    Journal journal;
    ~FrameMark() { journal->push_back("frame gone"); }
};

// A page whose coroutine touches the page after its await, on success and on error.
class Page : public QWidget {
public:
    // start begins the awaited work inside the body, as a page's own call would.
    platform::OwnedTask awaitThenShow(std::function<QCoro::Task<void>()> start, Journal journal) {
        FrameMark mark{journal};
        journal->push_back("before");
        try {
            auto awaited = start();
            co_await std::move(awaited);
            setWindowTitle(QStringLiteral("done"));
            journal->push_back("after");
        } catch (const std::exception&) {
            setWindowTitle(QStringLiteral("failed"));
            journal->push_back("caught");
        }
    }
};

} // namespace asynctest
