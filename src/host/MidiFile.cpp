#include "host/MidiFile.h"

#include <cstdint>
#include <fstream>
#include <optional>
#include <set>
#include <tuple>
#include <utility>

namespace {

// Bounds-checked reading of big-endian fields and variable-length quantities.
class Cursor {
  public:
    Cursor(const unsigned char* data, size_t size) : p_(data), end_(data + size) {}
    size_t Left() const { return static_cast<size_t>(end_ - p_); }
    bool Byte(unsigned& v) {
        if (p_ == end_)
            return false;
        v = *p_++;
        return true;
    }
    bool Peek(unsigned& v) const {
        if (p_ == end_)
            return false;
        v = *p_;
        return true;
    }
    bool Be(int bytes, uint32_t& v) {
        if (Left() < static_cast<size_t>(bytes))
            return false;
        v = 0;
        for (int i = 0; i < bytes; ++i)
            v = (v << 8) | *p_++;
        return true;
    }
    // At most four bytes, 28 bits, as the file format allows.
    bool Vlq(uint32_t& v) {
        v = 0;
        for (int i = 0; i < 4; ++i) {
            unsigned b = 0;
            if (!Byte(b))
                return false;
            v = (v << 7) | (b & 0x7f);
            if ((b & 0x80) == 0)
                return true;
        }
        return false;
    }
    bool Skip(size_t n) {
        if (Left() < n)
            return false;
        p_ += n;
        return true;
    }
    bool Tag(const char* four) {
        if (Left() < 4)
            return false;
        for (int i = 0; i < 4; ++i)
            if (p_[i] != static_cast<unsigned char>(four[i]))
                return false;
        return true;
    }
    const unsigned char* Here() const { return p_; }

  private:
    const unsigned char* p_;
    const unsigned char* end_;
};

int DataBytesOf(unsigned status) {
    const unsigned kind = status & 0xf0;
    return (kind == 0xc0 || kind == 0xd0) ? 1 : 2;
}

// What each channel would play: its bank, and where its first note and program change come.
struct Channels {
    int bank[16] = {};
    std::set<std::pair<int, int>> presets;
    std::bitset<128> drumKeys, melodicKeys;
    // Where the first sounding note and the first program change of each channel come in
    // playing order: by tick, then (at the same tick) by track, then within the track.
    using Position = std::tuple<uint64_t, uint64_t, uint64_t>;
    std::optional<Position> firstNote[16], firstProgram[16];
    uint64_t track = 0; // the track being read, and its channel messages so far
    uint64_t message = 0;

    void Message(unsigned status, const unsigned d[2], uint64_t tick) {
        const Position here{tick, track, message++};
        const int ch = static_cast<int>(status & 0x0f);
        switch (status & 0xf0) {
        case 0x90:
            if (d[1] > 0) {
                (ch == kMidiDrumChannel ? drumKeys : melodicKeys).set(d[0] & 0x7f);
                Earliest(firstNote[ch], here);
            }
            break;
        case 0xb0:
            if (d[0] == 0)
                bank[ch] = static_cast<int>(d[1]);
            break;
        case 0xc0:
            presets.insert(
                {ch == kMidiDrumChannel ? kMidiDrumBank : bank[ch], static_cast<int>(d[0])});
            Earliest(firstProgram[ch], here);
            break;
        default:
            break;
        }
    }

    static void Earliest(std::optional<Position>& first, const Position& here) {
        if (!first || here < *first)
            first = here;
    }
};

// Walks one track's events. lastTick is set to the time of the last event before End-of-Track.
bool ParseTrack(Cursor c, Channels& channels, std::optional<uint64_t>& lastTick,
                std::string& error) {
    uint64_t tick = 0;
    unsigned running = 0;
    while (c.Left() > 0) {
        uint32_t delta = 0;
        if (!c.Vlq(delta)) {
            error = "event time runs past the end of its track";
            return false;
        }
        tick += delta;
        unsigned status = 0;
        if (!c.Peek(status)) {
            error = "track ends inside an event";
            return false;
        }
        if (status & 0x80) {
            c.Byte(status);
        } else if (running != 0) {
            status = running; // running status: the data byte is still ahead
        } else {
            error = "data byte without a status byte";
            return false;
        }
        if (status == 0xff) {
            unsigned type = 0;
            uint32_t len = 0;
            if (!c.Byte(type) || !c.Vlq(len) || !c.Skip(len)) {
                error = "meta event runs past the end of its track";
                return false;
            }
            if (type == 0x2f)
                return true; // End-of-Track: the track's end, not one of its events
        } else if (status == 0xf0 || status == 0xf7) {
            uint32_t len = 0;
            if (!c.Vlq(len) || !c.Skip(len)) {
                error = "system exclusive event runs past the end of its track";
                return false;
            }
            running = 0;
        } else if (status >= 0xf0) {
            error = "status byte not allowed in a file";
            return false;
        } else {
            running = status;
            unsigned d[2] = {0, 0};
            for (int i = 0; i < DataBytesOf(status); ++i) {
                if (!c.Byte(d[i]) || (d[i] & 0x80)) {
                    error = "channel message cut short";
                    return false;
                }
            }
            channels.Message(status, d, tick);
        }
        lastTick = tick;
    }
    return true; // a track without End-of-Track ends with its data, as players accept
}

} // namespace

bool ParseMidiFile(const unsigned char* data, size_t size, MidiFileInfo& info, std::string& error) {
    Cursor c(data, size);
    uint32_t headerLen = 0, format = 0, tracks = 0, division = 0;
    if (!c.Tag("MThd") || !c.Skip(4) || !c.Be(4, headerLen) || headerLen < 6) {
        error = "not a Standard MIDI File (no MThd header)";
        return false;
    }
    if (!c.Be(2, format) || !c.Be(2, tracks) || !c.Be(2, division) || !c.Skip(headerLen - 6)) {
        error = "MIDI header is cut short";
        return false;
    }
    if (format > 2) {
        error = "unknown MIDI file format " + std::to_string(format);
        return false;
    }
    if (division & 0x8000) {
        error = "SMPTE time division is not supported";
        return false;
    }
    if (division == 0) {
        error = "time division of 0 ticks per beat";
        return false;
    }
    MidiFileInfo out;
    Channels channels;
    out.format = static_cast<int>(format);
    out.division = static_cast<int>(division);
    while (out.trackLastBeats.size() < tracks) {
        const bool isTrack = c.Tag("MTrk");
        uint32_t len = 0;
        if (!c.Skip(4) || !c.Be(4, len)) {
            error = "file ends after " + std::to_string(out.trackLastBeats.size()) + " of " +
                    std::to_string(tracks) + " tracks";
            return false;
        }
        if (c.Left() < len) {
            error = "chunk length runs past the end of the file";
            return false;
        }
        const Cursor body(c.Here(), len);
        c.Skip(len);
        if (!isTrack)
            continue; // unknown chunk types are skipped, as the format asks
        std::optional<uint64_t> last;
        channels.track = out.trackLastBeats.size();
        channels.message = 0;
        if (!ParseTrack(body, channels, last, error)) {
            error = "track " + std::to_string(out.trackLastBeats.size()) + ": " + error;
            return false;
        }
        if (last)
            out.trackLastBeats.push_back(static_cast<double>(*last) / out.division);
        else
            out.trackLastBeats.push_back(std::nullopt);
    }
    out.drumKeys = channels.drumKeys;
    out.melodicKeys = channels.melodicKeys;
    for (int ch = 0; ch < 16; ++ch) {
        const auto& note = channels.firstNote[ch];
        const auto& program = channels.firstProgram[ch];
        out.channelsWithNotes[ch] = note.has_value();
        out.channelsOnDefaultProgram[ch] = note && (!program || *note < *program);
        if (out.channelsOnDefaultProgram[ch])
            channels.presets.insert(DefaultPresetOf(ch));
    }
    out.presets = std::move(channels.presets);
    info = std::move(out);
    return true;
}

bool ReadMidiFile(const std::string& path, std::vector<unsigned char>& bytes, MidiFileInfo& info,
                  std::string& error) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        error = "cannot open " + path;
        return false;
    }
    std::vector<unsigned char> data;
    char chunk[65536];
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        data.insert(data.end(), chunk, chunk + in.gcount());
        if (data.size() > kMaxMidiFileSize) {
            error = path + " is too large for a MIDI file";
            return false;
        }
    }
    if (in.bad()) {
        error = "cannot read " + path;
        return false;
    }
    if (!ParseMidiFile(data.data(), data.size(), info, error)) {
        error = path + ": " + error;
        return false;
    }
    bytes = std::move(data);
    return true;
}
