// A screen of the tests' own: Xvfb on a display number of its own choosing, and four coloured quarters
// drawn on it, for the screen-sharing tests.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <xcb/xcb.h>

#include <array>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

// Runs an X server as a child process and paints a known picture on it. start launches Xvfb and
// waits on a pipe for the display number; once it returns true, display can be passed to
// paintQuarters, which connects as an ordinary client, fills four rectangles and checks a pixel of
// each. stop, also called by the destructor, ends the server's process group and collects the
// child.
extern char** environ;

namespace parlotest {

// Xvfb on a display number of its own choosing, ended with the object.
class XServer {
public:
    XServer(int width, int height) : _width(width), _height(height) {}
    ~XServer() { stop(); }

    bool start(const std::string& logFile) {
        int numbers[2];
        // Close-on-exec keeps the pipe's own descriptors out of the server; it gets the write end
        // as descriptor 3 through the dup2 below.
        if (pipe2(numbers, O_CLOEXEC) != 0)
            return false;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 1, logFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        // The actions run in the order added, so descriptor 1 is already the log when 2 is made a
        // copy of it.
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        posix_spawn_file_actions_adddup2(&actions, numbers[1], 3);
        posix_spawnattr_t attributes;
        posix_spawnattr_init(&attributes);
        // Group 0 makes the child the leader of a new group whose id is its pid, which stop relies
        // on when it signals -_pid.
        posix_spawnattr_setpgroup(&attributes, 0);
        posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETPGROUP);
        // no reset when the last client goes: the picture drawn stays
        const std::string size = std::to_string(_width) + "x" + std::to_string(_height) + "x24";
        std::vector<std::string> argv{"Xvfb", "-displayfd", "3", "-nolisten", "tcp", "-noreset", "-screen", "0", size};
        std::vector<char*> args;
        // args points into the strings of argv, so argv must not change or go away before the
        // spawn; the list ends with a null pointer.
        for (auto& a : argv)
            args.push_back(a.data());
        args.push_back(nullptr);
        int rc = posix_spawnp(&_pid, "Xvfb", &actions, &attributes, args.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attributes);
        // With this copy closed the server's side holds the write end, so read returns 0 if the
        // server dies early and the wait ends at once.
        close(numbers[1]);
        if (rc != 0) {
            _pid = -1;
            close(numbers[0]);
            return false;
        }
        // the server writes its display number once it takes connections
        std::string line;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        // The number may come in pieces, so text is gathered up to the newline. Each poll waits at
        // most half a second, which keeps the 20 second limit in view.
        while (line.find('\n') == std::string::npos && std::chrono::steady_clock::now() < until) {
            pollfd p{numbers[0], POLLIN, 0};
            if (poll(&p, 1, 500) <= 0)
                continue;
            char buffer[32];
            ssize_t n = read(numbers[0], buffer, sizeof buffer);
            if (n <= 0)
                break;
            line.append(buffer, static_cast<std::size_t>(n));
        }
        close(numbers[0]);
        // _pid stays set on this path, so stop still ends a server that never gave its number.
        if (line.find('\n') == std::string::npos)
            return false;
        // "99\n" becomes ":99".
        display = ":" + line.substr(0, line.find('\n'));
        return true;
    }

    // May be called again or without a start. The guard matters: with _pid at -1, kill(-_pid)
    // would signal process 1.
    void stop() {
        if (_pid <= 0)
            return;
        kill(-_pid, SIGTERM);
        int status = 0;
        auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
        // With WNOHANG waitpid returns 0 while the server still runs and its pid once it has ended
        // and been collected. After five seconds SIGKILL follows, and the blocking wait leaves no
        // zombie.
        while (waitpid(_pid, &status, WNOHANG) != _pid) {
            if (std::chrono::steady_clock::now() > until) {
                kill(-_pid, SIGKILL);
                waitpid(_pid, &status, 0);
                break;
            }
            // No descriptors to watch: a plain pause of 20 ms.
            pollfd none{-1, 0, 0};
            poll(&none, 0, 20);
        }
        _pid = -1;
    }

    std::string display;

private:
    int _width;
    int _height;
    pid_t _pid = -1;
};

// Fills the screen's quarters (top left, top right, bottom left, bottom right) with their colours and reads
// one pixel of each back.
template <class Colour>
bool paintQuarters(const std::string& display, int screenWidth, int screenHeight, const std::array<Colour, 4>& quarters,
                   std::string& error) {
    xcb_connection_t* c = xcb_connect(display.c_str(), nullptr);
    // xcb_connect returns an object even on failure, and that has to be disconnected as well.
    if (xcb_connection_has_error(c)) {
        xcb_disconnect(c);
        error = "no connection to " + display;
        return false;
    }
    xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    // Whole-number halves, so the quarters cover the screen fully when both sizes are even.
    const int half[2] = {screenWidth / 2, screenHeight / 2};
    for (int i = 0; i < 4; ++i) {
        const Colour& colour = quarters[static_cast<std::size_t>(i)];
        xcb_gcontext_t gc = xcb_generate_id(c);
        uint32_t pixel = static_cast<uint32_t>(colour.r << 16 | colour.g << 8 | colour.b);
        xcb_create_gc(c, gc, screen->root, XCB_GC_FOREGROUND, &pixel);
        // i % 2 is the column and i / 2 the row: on 320x240, i = 2 starts at 0,120 and is 160x120.
        xcb_rectangle_t r{static_cast<int16_t>(i % 2 * half[0]), static_cast<int16_t>(i / 2 * half[1]),
                          static_cast<uint16_t>(half[0]), static_cast<uint16_t>(half[1])};
        xcb_poly_fill_rectangle(c, screen->root, gc, 1, &r);
        xcb_free_gc(c, gc);
    }
    bool ok = true;
    for (int i = 0; i < 4 && ok; ++i) {
        const Colour& colour = quarters[static_cast<std::size_t>(i)];
        // The middle of the quarter, away from its edges: on 320x240, i = 3 gives 160 + 80 = 240
        // and 120 + 60 = 180.
        auto x = static_cast<int16_t>(i % 2 * half[0] + half[0] / 2), y = static_cast<int16_t>(i / 2 * half[1] + half[1] / 2);
        // Waiting for the reply sends the buffered requests, and the server handles one client's
        // requests in order, so the fills are done before the pixel is read.
        xcb_get_image_reply_t* image =
            xcb_get_image_reply(c, xcb_get_image(c, XCB_IMAGE_FORMAT_Z_PIXMAP, screen->root, x, y, 1, 1, ~0u), nullptr);
        ok = image && xcb_get_image_data_length(image) >= 4;
        if (ok) {
            const uint8_t* p = xcb_get_image_data(image);
            // The bytes come as blue, green, red, the low byte of the pixel value first.
            ok = p[2] == colour.r && p[1] == colour.g && p[0] == colour.b;
        }
        std::free(image);
        if (!ok)
            error = "the screen does not show the quarter drawn";
    }
    xcb_disconnect(c);
    return ok;
}

} // namespace parlotest
