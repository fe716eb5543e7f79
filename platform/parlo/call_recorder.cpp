/*
 * Names call recordings and writes them as generated WAV files. No call audio comes in: write
 * computes a sine tone of the requested length, builds header and samples in memory, then puts the
 * whole buffer on disk. pathFor only composes a name, so the folder need not exist until write
 * runs. Nothing is kept between calls.
 */
#include "platform/parlo/call_recorder.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <vector>

namespace platform::parlo {

namespace {

constexpr int32_t sampleRate = 8000;
constexpr int64_t maxMs = 10 * 60 * 1000;

// Low byte first on any host, as WAV requires: 0x1234 goes out as 34 12.
void put16(std::vector<char>& out, uint16_t v) {
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}
void put32(std::vector<char>& out, uint32_t v) {
    put16(out, static_cast<uint16_t>(v & 0xFFFF));
    put16(out, static_cast<uint16_t>(v >> 16));
}

// Only letters, digits, '-' and '_' of a peer's address reach a file name.
std::string fileSafe(const std::string& text) {
    std::string out;
    for (char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
                           c == '-' || c == '_';
        out.push_back(plain ? c : '_');
    }
    return out.substr(0, 64);
}

} // namespace

std::string CallRecorder::pathFor(const std::string& folder, const std::string& id, const std::string& peer) {
    std::string user = peer;
    if (user.rfind("sip:", 0) == 0)
        user = user.substr(4);
    if (auto at = user.find('@'); at != std::string::npos)
        user = user.substr(0, at);
    const std::time_t now = std::chrono::system_clock::to_time_t(std::chrono::system_clock::now());
    std::tm local{};
    localtime_r(&now, &local);
    char stamp[32];
    std::strftime(stamp, sizeof stamp, "%Y%m%d-%H%M%S", &local);
    return (std::filesystem::path(folder) /
            (std::string(stamp) + "-" + fileSafe(user) + "-" + fileSafe(id) + ".wav"))
        .string();
}

bool CallRecorder::write(const std::string& path, int64_t ms) {
    // The product is taken in 64 bits, since the capped 600000 ms times 8000 overflows 32. 1500 ms
    // gives 12000 samples.
    const auto samples = static_cast<uint32_t>(std::clamp<int64_t>(ms, 0, maxMs) * sampleRate / 1000);
    std::vector<char> wav;
    wav.reserve(44 + samples * 2);
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // The RIFF size leaves out its own first 8 bytes, so the 44-byte header counts as 36.
    put32(wav, 36 + samples * 2);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1); // mono
    put32(wav, sampleRate);
    put32(wav, sampleRate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, samples * 2);
    for (uint32_t i = 0; i < samples; ++i) {
        const double t = static_cast<double>(i) / sampleRate;
        // Going through int16_t keeps the two's complement bits of negative samples: -2 becomes
        // 0xFFFE.
        put16(wav, static_cast<uint16_t>(
                       static_cast<int16_t>(std::lround(8000.0 * std::sin(2.0 * M_PI * 440.0 * t)))));
    }
    std::error_code ec;
    const std::filesystem::path file(path);
    // Judged by ec, because the return value is also false when the folder already exists.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (ec)
        return false;
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.write(wav.data(), static_cast<std::streamsize>(wav.size()));
    return static_cast<bool>(out);
}

} // namespace platform::parlo
