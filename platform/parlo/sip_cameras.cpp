/*
 * Builds the camera list by opening and querying video nodes 0 to 9 directly, so gaps in the
 * numbering and nodes that cannot be opened are passed over.
 */
#include "platform/parlo/sip_backend.h"

#include <fcntl.h>
#include <linux/videodev2.h>
#include <sys/ioctl.h>
#include <unistd.h>

namespace platform::parlo {

std::vector<std::string> camerasWithoutStack(const SipSettings& settings) {
    std::vector<std::string> cameras;
    if (settings.videoTestPattern)
        cameras.emplace_back(testPatternCamera);
    // The stack looks at the first ten device nodes and keeps those that capture.
    for (int i = 0; i < 10; ++i) {
        std::string node = "/dev/video" + std::to_string(i);
        int fd = open(node.c_str(), O_RDWR | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0)
            continue;
        v4l2_capability caps{};
        if (ioctl(fd, VIDIOC_QUERYCAP, &caps) == 0) {
            // capabilities covers the whole device, device_caps this node alone; without the
            // distinction a webcam's metadata node would be listed as a camera.
            uint32_t flags = (caps.capabilities & V4L2_CAP_DEVICE_CAPS) ? caps.device_caps : caps.capabilities;
            if (flags & V4L2_CAP_VIDEO_CAPTURE)
                cameras.push_back("V4L2: " + node);
        }
        close(fd);
    }
    return cameras;
}

} // namespace platform::parlo
