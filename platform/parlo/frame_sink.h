#pragma once

#include "platform/parlo/parlo_abi.h"

namespace platform::parlo {

// A frame callback as the engine keeps it. Every copy of the callback the engine
// holds shares one sink; the owner's release runs once the last copy is gone.
struct FrameSink {
    FrameSink(parlo_frame_fn f, void* c, parlo_release_fn r) : fn(f), context(c), release(r) {}
    ~FrameSink() {
        if (release)
            release(context);
    }
    FrameSink(const FrameSink&) = delete;
    FrameSink& operator=(const FrameSink&) = delete;
    parlo_frame_fn fn;
    void* context;
    parlo_release_fn release;
};

} // namespace platform::parlo
