#include "WavReader.h"

#include <cstdint>
#include <cstring>
#include <fstream>

namespace {

std::uint32_t u32(const unsigned char *p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (std::uint32_t(p[3]) << 24); }
std::uint16_t u16(const unsigned char *p) { return std::uint16_t(p[0] | (p[1] << 8)); }

} // namespace

bool readPcm16MonoWav(const std::string &path, std::vector<float> &samples, std::string &error)
{
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open audio file " + path;
        return false;
    }
    unsigned char riff[12];
    if (!in.read(reinterpret_cast<char *>(riff), 12) || std::memcmp(riff, "RIFF", 4) != 0 ||
        std::memcmp(riff + 8, "WAVE", 4) != 0) {
        error = "not a WAV file: " + path;
        return false;
    }
    bool formatSeen = false;
    while (true) {
        unsigned char header[8];
        if (!in.read(reinterpret_cast<char *>(header), 8)) {
            error = "WAV file has no data chunk";
            return false;
        }
        const std::uint32_t size = u32(header + 4);
        if (std::memcmp(header, "fmt ", 4) == 0) {
            std::vector<unsigned char> fmt(size);
            if (size < 16 || !in.read(reinterpret_cast<char *>(fmt.data()), size)) {
                error = "damaged WAV format chunk";
                return false;
            }
            if (u16(&fmt[0]) != 1 || u16(&fmt[2]) != 1 || u32(&fmt[4]) != 16000 || u16(&fmt[14]) != 16) {
                error = "audio must be 16 kHz mono 16-bit PCM";
                return false;
            }
            formatSeen = true;
        } else if (std::memcmp(header, "data", 4) == 0) {
            if (!formatSeen) {
                error = "WAV data before its format";
                return false;
            }
            std::vector<std::int16_t> pcm;
            // A data size of 0 or 0xFFFFFFFF means "until the end" (streamed WAV).
            if (size != 0 && size != 0xFFFFFFFFu) {
                pcm.resize(size / 2);
                in.read(reinterpret_cast<char *>(pcm.data()), std::streamsize(pcm.size() * 2));
                pcm.resize(std::size_t(in.gcount()) / 2);
            } else {
                std::int16_t buffer[8192];
                while (in.read(reinterpret_cast<char *>(buffer), sizeof buffer) || in.gcount() > 0)
                    pcm.insert(pcm.end(), buffer, buffer + in.gcount() / 2);
            }
            samples.resize(pcm.size());
            for (std::size_t i = 0; i < pcm.size(); ++i)
                samples[i] = float(pcm[i]) / 32768.0f;
            return true;
        } else {
            in.seekg(size + (size & 1), std::ios::cur);
        }
    }
}
