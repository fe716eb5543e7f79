/*
 * Builds a WAV header and a body of zero samples in memory and stores them once per folder; later
 * calls find the file and return its path without writing. The helpers append integers low byte
 * first, as RIFF requires. The bytes go to a partial name that is renamed only after a complete
 * write and close, so a failed attempt does not leave a broken file under the final name.
 */
#include "platform/parlo/sip/sip_silence.h"

#include <sys/stat.h>

#include <cstdint>
#include <cstdio>
#include <vector>

namespace platform::parlo::sip {

namespace {

void put32(std::vector<unsigned char>& out, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}
void put16(std::vector<unsigned char>& out, uint16_t v) {
    out.push_back(static_cast<unsigned char>(v));
    out.push_back(static_cast<unsigned char>(v >> 8));
}

} // namespace

std::string silenceFile(const std::string& folder) {
    const std::string path = folder + "/silence.wav";
    struct stat st {};
    if (stat(path.c_str(), &st) == 0)
        return path;
    // 8 kHz, 16-bit mono, 10 s: the stack loops the file with a pause between rounds, so it is long.
    constexpr uint32_t rate = 8000, seconds = 10, data = rate * seconds * 2;
    std::vector<unsigned char> wav;
    wav.insert(wav.end(), {'R', 'I', 'F', 'F'});
    // Counts what follows this field: 36 header bytes plus 160000 of samples.
    put32(wav, 36 + data);
    wav.insert(wav.end(), {'W', 'A', 'V', 'E', 'f', 'm', 't', ' '});
    put32(wav, 16);
    put16(wav, 1); // PCM
    put16(wav, 1);
    put32(wav, rate);
    put32(wav, rate * 2);
    put16(wav, 2);
    put16(wav, 16);
    wav.insert(wav.end(), {'d', 'a', 't', 'a'});
    put32(wav, data);
    wav.resize(wav.size() + data, 0);
    const std::string partial = path + ".part";
    FILE* f = std::fopen(partial.c_str(), "wb");
    if (!f)
        return {};
    const bool written = std::fwrite(wav.data(), 1, wav.size(), f) == wav.size();
    if (std::fclose(f) != 0 || !written || std::rename(partial.c_str(), path.c_str()) != 0) {
        std::remove(partial.c_str());
        return {};
    }
    return path;
}

} // namespace platform::parlo::sip
