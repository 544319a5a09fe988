#include "platform/audio/piano_key_pack.h"

#include <vorbis/vorbisenc.h>
#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <cstring>

namespace Orvane::Audio {
namespace {

constexpr char MAGIC[4] = {'O', 'K', 'P', '1'};
constexpr std::size_t HEADER_BYTES = 12;
constexpr std::size_t ENTRY_BYTES = 12;

void Put16(std::vector<std::uint8_t>& out, std::uint32_t v) {
    out.push_back(static_cast<std::uint8_t>(v));
    out.push_back(static_cast<std::uint8_t>(v >> 8));
}
void Put32(std::vector<std::uint8_t>& out, std::uint32_t v) {
    Put16(out, v & 0xFFFF);
    Put16(out, v >> 16);
}
std::uint32_t Get16(const std::uint8_t* p) { return p[0] | (p[1] << 8); }
std::uint32_t Get32(const std::uint8_t* p) { return Get16(p) | (Get16(p + 2) << 16); }

bool EncodeVorbis(std::uint32_t rate, const std::vector<float>& pcm, float quality, std::vector<std::uint8_t>& out,
                  std::string& error) {
    vorbis_info info;
    vorbis_info_init(&info);
    if (vorbis_encode_init_vbr(&info, 1, static_cast<long>(rate), quality) != 0) {
        vorbis_info_clear(&info);
        error = "the encoder refuses this rate or quality";
        return false;
    }
    vorbis_comment comment;
    vorbis_comment_init(&comment);
    vorbis_dsp_state dsp;
    vorbis_block block;
    vorbis_analysis_init(&dsp, &info);
    vorbis_block_init(&dsp, &block);
    ogg_stream_state stream;
    ogg_stream_init(&stream, 0x4F4B5031);  // fixed serial: identical input gives an identical pack

    ogg_page page;
    auto writePage = [&] {
        out.insert(out.end(), page.header, page.header + page.header_len);
        out.insert(out.end(), page.body, page.body + page.body_len);
    };
    ogg_packet header, headerComment, headerCode;
    vorbis_analysis_headerout(&dsp, &comment, &header, &headerComment, &headerCode);
    ogg_stream_packetin(&stream, &header);
    ogg_stream_packetin(&stream, &headerComment);
    ogg_stream_packetin(&stream, &headerCode);
    while (ogg_stream_flush(&stream, &page) != 0) writePage();

    constexpr long CHUNK = 4096;
    std::size_t done = 0;
    bool ended = false;
    while (!ended) {
        const long n = static_cast<long>(std::min<std::size_t>(CHUNK, pcm.size() - done));
        if (n > 0) {
            float** buffer = vorbis_analysis_buffer(&dsp, static_cast<int>(n));
            std::memcpy(buffer[0], pcm.data() + done, static_cast<std::size_t>(n) * sizeof(float));
            done += static_cast<std::size_t>(n);
        }
        vorbis_analysis_wrote(&dsp, static_cast<int>(n));
        while (vorbis_analysis_blockout(&dsp, &block) == 1) {
            vorbis_analysis(&block, nullptr);
            vorbis_bitrate_addblock(&block);
            ogg_packet packet;
            while (vorbis_bitrate_flushpacket(&dsp, &packet) == 1) {
                ogg_stream_packetin(&stream, &packet);
                while (ogg_stream_pageout(&stream, &page) != 0) {
                    writePage();
                    if (ogg_page_eos(&page)) ended = true;
                }
            }
        }
        if (n == 0) {
            while (ogg_stream_flush(&stream, &page) != 0) writePage();
            ended = true;
        }
    }
    ogg_stream_clear(&stream);
    vorbis_block_clear(&block);
    vorbis_dsp_clear(&dsp);
    vorbis_comment_clear(&comment);
    vorbis_info_clear(&info);
    return true;
}

struct MemorySource {
    const std::uint8_t* data;
    std::size_t size;
    std::size_t position = 0;
};

std::size_t MemRead(void* ptr, std::size_t size, std::size_t count, void* source) {
    auto& s = *static_cast<MemorySource*>(source);
    const std::size_t want = size * count;
    const std::size_t n = std::min(want, s.size - s.position);
    std::memcpy(ptr, s.data + s.position, n);
    s.position += n;
    return size == 0 ? 0 : n / size;
}
int MemSeek(void* source, ogg_int64_t offset, int whence) {
    auto& s = *static_cast<MemorySource*>(source);
    ogg_int64_t base = whence == SEEK_SET   ? 0
                       : whence == SEEK_CUR ? static_cast<ogg_int64_t>(s.position)
                                            : static_cast<ogg_int64_t>(s.size);
    const ogg_int64_t target = base + offset;
    if (target < 0 || target > static_cast<ogg_int64_t>(s.size)) return -1;
    s.position = static_cast<std::size_t>(target);
    return 0;
}
long MemTell(void* source) { return static_cast<long>(static_cast<MemorySource*>(source)->position); }

bool DecodeVorbis(std::span<const std::uint8_t> bytes, std::uint32_t expectedRate, KeySample& sample,
                  std::string& error) {
    MemorySource source{bytes.data(), bytes.size()};
    const ov_callbacks callbacks{MemRead, MemSeek, nullptr, MemTell};
    OggVorbis_File file;
    if (ov_open_callbacks(&source, &file, nullptr, 0, callbacks) != 0) {
        error = "not an Ogg Vorbis stream";
        return false;
    }
    const vorbis_info* info = ov_info(&file, -1);
    if (!info || info->channels != 1 || static_cast<std::uint32_t>(info->rate) != expectedRate) {
        ov_clear(&file);
        error = "a recording is not mono at the pack's sample rate";
        return false;
    }
    const ogg_int64_t total = ov_pcm_total(&file, -1);
    if (total > 0) sample.pcm.reserve(static_cast<std::size_t>(total));
    char buffer[8192];
    int section = 0;
    for (;;) {
        const long n = ov_read(&file, buffer, sizeof buffer, 0, 2, 1, &section);
        if (n == 0) break;
        if (n < 0) {
            ov_clear(&file);
            error = "a recording is corrupt";
            return false;
        }
        const std::size_t count = static_cast<std::size_t>(n) / 2;
        const std::size_t at = sample.pcm.size();
        sample.pcm.resize(at + count);
        std::memcpy(sample.pcm.data() + at, buffer, count * 2);
    }
    ov_clear(&file);
    return true;
}

}  // namespace

std::vector<std::uint8_t> EncodePianoKeyPack(std::uint32_t sampleRate, const std::map<int, std::vector<float>>& keys,
                                             float quality, std::string& error) {
    std::vector<std::vector<std::uint8_t>> streams;
    for (const auto& [key, pcm] : keys) {
        std::vector<std::uint8_t> stream;
        if (!EncodeVorbis(sampleRate, pcm, quality, stream, error)) return {};
        streams.push_back(std::move(stream));
    }
    std::vector<std::uint8_t> out(MAGIC, MAGIC + 4);
    Put32(out, sampleRate);
    Put16(out, static_cast<std::uint32_t>(keys.size()));
    Put16(out, 0);
    std::uint32_t offset = static_cast<std::uint32_t>(HEADER_BYTES + ENTRY_BYTES * keys.size());
    std::size_t index = 0;
    for (const auto& [key, pcm] : keys) {
        Put16(out, static_cast<std::uint32_t>(key));
        Put16(out, 0);
        Put32(out, offset);
        Put32(out, static_cast<std::uint32_t>(streams[index].size()));
        offset += static_cast<std::uint32_t>(streams[index].size());
        ++index;
    }
    for (const auto& stream : streams) out.insert(out.end(), stream.begin(), stream.end());
    return out;
}

bool DecodePianoKeyPack(std::span<const std::uint8_t> file, PianoKeyPack& pack, std::string& error) {
    pack = {};
    if (file.size() < HEADER_BYTES || std::memcmp(file.data(), MAGIC, 4) != 0) {
        error = "not a piano key pack";
        return false;
    }
    const std::uint32_t rate = Get32(file.data() + 4);
    const std::size_t count = Get16(file.data() + 8);
    if (rate < 8000 || rate > 192000) {
        error = "the pack's sample rate is out of range";
        return false;
    }
    if (file.size() < HEADER_BYTES + ENTRY_BYTES * count) {
        error = "the pack's key table is truncated";
        return false;
    }
    PianoKeyPack result;
    result.sampleRate = rate;
    for (std::size_t i = 0; i < count; ++i) {
        const std::uint8_t* entry = file.data() + HEADER_BYTES + ENTRY_BYTES * i;
        const int key = static_cast<int>(Get16(entry));
        const std::size_t offset = Get32(entry + 4);
        const std::size_t size = Get32(entry + 8);
        if (key > 127 || offset > file.size() || size > file.size() - offset) {
            error = "the pack's key table points outside the file";
            return false;
        }
        KeySample sample;
        if (!DecodeVorbis(file.subspan(offset, size), rate, sample, error)) {
            error = "key " + std::to_string(key) + ": " + error;
            return false;
        }
        result.keys[key] = std::move(sample);
    }
    pack = std::move(result);
    return true;
}

}  // namespace Orvane::Audio
