/*
 * Interface for the engine's video events: a subclass implements the five pure virtual methods,
 * and the constructor names the video kind to NativeListener and hands it the object through
 * attach(). A decoder's start and stop both carry the renderer id, so a subclass can pair them.
 */
#pragma once

#include "parlokit/bindings/native_listener.h"
#include "parlokit/bindings/native_types.h"

namespace parlokit {

// Capture and decoding events of the engine, one method per slot.
class VideoNotifier : public NativeListener {
public:
    VideoNotifier() : NativeListener(ListenerKind::video) { attach(this); }
    virtual ~VideoNotifier() = default;

    virtual void startCapture(const QString& device) = 0; // 0
    virtual void stopCapture(const QString& device) = 0;  // 1
    virtual void decodingStarted(const QString& rendererId, const QString& shmPath, int width, int height,
                                 bool isMixer) = 0;                                                    // 2
    virtual void decodingStopped(const QString& rendererId, const QString& shmPath, bool isMixer) = 0; // 3
    virtual void deviceAdded(const QString& device) = 0;                                               // 4
};

} // namespace parlokit
