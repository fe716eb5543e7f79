#pragma once

namespace parlokit {

// An application object that stands for one engine object.
class NativeBase {
public:
    explicit NativeBase(void* handle) : _handle(handle) {}
    void* handle() const { return _handle; }

private:
    void* _handle;
};

} // namespace parlokit
