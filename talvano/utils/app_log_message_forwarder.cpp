#include "talvano/utils/app_log_message_forwarder.h"

#include <QMetaObject>
#include <QObject>
#include <QThread>
#include <QtGlobal>

#include <cstdio>
#include <memory>
#include <mutex>
#include <stdexcept>

namespace talvano {

namespace {

struct Target {
    platform::Logger* log = nullptr;
    QThread* thread = nullptr;
    // Queued hand-overs die with it, so none runs after the forwarder has gone.
    std::unique_ptr<QObject> context;
    QtMessageHandler previous = nullptr;
};

// The one process-wide piece: Qt keeps a single message handler.
std::mutex targetMutex;
Target* target = nullptr;
thread_local bool insideHandler = false;

// Warnings and worse are the toolkit's error reports; debug and info stay debug lines.
platform::LogLevel levelOf(QtMsgType type) {
    switch (type) {
    case QtDebugMsg:
    case QtInfoMsg:
        return platform::LogLevel::debug;
    case QtWarningMsg:
    case QtCriticalMsg:
    case QtFatalMsg:
        break;
    }
    return platform::LogLevel::error;
}

void forward(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (insideHandler) {
        // A message raised while forwarding another one: no second round.
        std::fprintf(stderr, "%s\n", message.toLocal8Bit().constData());
        return;
    }
    insideHandler = true;
    platform::Logger* direct = nullptr;
    QtMessageHandler previous = nullptr;
    const platform::LogLevel level = levelOf(type);
    QString text;
    try {
        // As Qt itself would print it: with its category (and, where built in, file and line).
        text = qFormatLogMessage(type, context, message);
        std::lock_guard lock(targetMutex);
        if (target != nullptr) {
            previous = target->previous;
            if (QThread::currentThread() == target->thread) {
                direct = target->log;
            } else {
                QMetaObject::invokeMethod(
                    target->context.get(), [log = target->log, level, text] { log->log(level, text); },
                    Qt::QueuedConnection);
            }
        }
    } catch (...) {
    }
    if (direct != nullptr) {
        try {
            direct->log(level, text);
        } catch (...) {
        }
    }
    // Then Qt's own output (standard error), as without us.
    if (previous != nullptr) {
        previous(type, context, message);
    } else {
        std::fprintf(stderr, "%s\n", text.toLocal8Bit().constData());
    }
    insideHandler = false;
}

} // namespace

bool AppLogMessageForwarder::installed() {
    std::lock_guard lock(targetMutex);
    return target != nullptr;
}

AppLogMessageForwarder::AppLogMessageForwarder(platform::Logger& log) {
    auto next = std::make_unique<Target>();
    next->log = &log;
    next->thread = QThread::currentThread();
    next->context = std::make_unique<QObject>();
    Target* installed = nullptr;
    {
        std::lock_guard lock(targetMutex);
        if (target != nullptr) {
            throw std::logic_error("Qt messages are already forwarded to a log");
        }
        installed = target = next.release();
    }
    // Outside our lock: Qt may hold its own while a handler runs.
    installed->previous = qInstallMessageHandler(forward);
}

AppLogMessageForwarder::~AppLogMessageForwarder() {
    Target* current = nullptr;
    {
        std::lock_guard lock(targetMutex);
        current = target;
    }
    qInstallMessageHandler(current->previous);
    std::unique_ptr<Target> gone;
    {
        std::lock_guard lock(targetMutex);
        gone.reset(target);
        target = nullptr;
    }
    // The context, and with it any message still queued for the log, goes here.
}

} // namespace talvano
