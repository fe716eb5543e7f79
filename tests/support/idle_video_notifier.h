#pragma once

#include "parlokit/bindings/video_notifier.h"

#include <QString>

namespace testsupport {

// The video listener an engine start needs where video state is not looked at.
class IdleVideoNotifier final : public parlokit::VideoNotifier {
public:
    void startCapture(const QString&) override {}
    void stopCapture(const QString&) override {}
    void decodingStarted(const QString&, const QString&, int, int, bool) override {}
    void decodingStopped(const QString&, const QString&, bool) override {}
    void deviceAdded(const QString&) override {}
};

} // namespace testsupport
