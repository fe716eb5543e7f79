#pragma once

#include "parlokit/bindings/client.h"
#include "parlokit/bindings/video_notifier.h"
#include "parlokit/models/app_video_state.h"

#include "platform/state/broadcast.h"
#include "platform/state/ref.h"
#include "platform/state/shared_states.h"
#include "platform/state/state_notifier.h"

#include <QString>
#include <qcoro/qcorotask.h>

#include <map>
#include <memory>
#include <set>

PLATFORM_STATE_EXTERN(parlokit::AppVideoState);

namespace parlokit {

// The engine's video listener: makes, resizes and deletes the engine's renderers as decoding
// starts and stops, keeps their ids, marks calls as receiving video and keeps a capture flag
// per camera. UI thread only.
class VideoRefNotifier : public platform::StateNotifier<AppVideoState>, public VideoNotifier {
public:
    // Needs the engine client (LateInitializationError before it exists).
    explicit VideoRefNotifier(platform::Ref& ref);
    ~VideoRefNotifier() override;

    // Ids of renderers whose decoding started.
    platform::Broadcast<QString>& decodingStartedStream() { return _decodingStartedStream; }

    void startCapture(const QString& device) override;
    void stopCapture(const QString& device) override;
    void decodingStarted(const QString& rendererId, const QString& shmPath, int width, int height,
                         bool isMixer) override;
    void decodingStopped(const QString& rendererId, const QString& shmPath, bool isMixer) override;
    void deviceAdded(const QString&) override {}

    // Ends when the renderer's hide and removal are done (decodingStopped runs it on its own).
    QCoro::Task<void> stopDecoding(QString rendererId);

private:
    struct Size {
        int width;
        int height;
    };
    void startDecoding(const QString& id, int width, int height);

    platform::Ref& _ref;
    Client* _client;
    platform::Broadcast<QString> _decodingStartedStream;
    // Renderers whose removal waits for the plug-in, and the size of a decoding that started
    // again meanwhile (it is made anew once the removal is done).
    std::map<QString, int> _stopping;
    std::map<QString, Size> _restarted;
    std::shared_ptr<bool> _alive = std::make_shared<bool>(true);
};

} // namespace parlokit
