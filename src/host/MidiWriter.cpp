#include "host/MidiWriter.h"

#include <algorithm>
#include <cmath>
#include <fstream>

namespace {

uint8_t Data7(int v) {
    return static_cast<uint8_t>(std::clamp(v, 0, 127));
}
uint8_t Status(int kind, int channel) {
    return static_cast<uint8_t>(kind | (channel & 0x0f));
}

void PutVlq(std::vector<uint8_t>& out, uint32_t v) {
    uint8_t groups[5];
    int n = 0;
    do {
        groups[n++] = static_cast<uint8_t>(v & 0x7f);
        v >>= 7;
    } while (v != 0 && n < 5);
    while (n > 1)
        out.push_back(groups[--n] | 0x80);
    out.push_back(groups[0]);
}

void PutBe(std::vector<uint8_t>& out, uint32_t v, int bytes) {
    for (int i = bytes - 1; i >= 0; --i)
        out.push_back(static_cast<uint8_t>(v >> (8 * i)));
}

enum Order { kNoteOff = 0, kMeta = 1, kControl = 2, kNoteOn = 3 };

} // namespace

void MidiTrackWriter::Add(uint32_t tick, int order, std::vector<uint8_t> bytes) {
    events_.push_back({tick, order, std::move(bytes)});
}

void MidiTrackWriter::Note(uint32_t tick, uint32_t length, int channel, int key, int velocity) {
    Add(tick, kNoteOn, {Status(0x90, channel), Data7(key), Data7(std::max(1, velocity))});
    Add(tick + length, kNoteOff, {Status(0x80, channel), Data7(key), 64});
}

void MidiTrackWriter::Program(uint32_t tick, int channel, int program) {
    Add(tick, kControl, {Status(0xc0, channel), Data7(program)});
}

void MidiTrackWriter::Control(uint32_t tick, int channel, int controller, int value) {
    Add(tick, kControl, {Status(0xb0, channel), Data7(controller), Data7(value)});
}

void MidiTrackWriter::Tempo(uint32_t tick, double beatsPerMinute) {
    const auto us = static_cast<uint32_t>(std::lround(60000000.0 / std::max(1.0, beatsPerMinute)));
    Meta(tick, 0x51,
         {static_cast<uint8_t>(us >> 16), static_cast<uint8_t>(us >> 8), static_cast<uint8_t>(us)});
}

void MidiTrackWriter::Name(uint32_t tick, const std::string& text) {
    Meta(tick, 0x03, std::vector<uint8_t>(text.begin(), text.end()));
}

void MidiTrackWriter::Meta(uint32_t tick, int type, const std::vector<uint8_t>& data) {
    std::vector<uint8_t> bytes = {0xff, static_cast<uint8_t>(type & 0x7f)};
    PutVlq(bytes, static_cast<uint32_t>(data.size()));
    bytes.insert(bytes.end(), data.begin(), data.end());
    Add(tick, kMeta, std::move(bytes));
}

std::vector<uint8_t> MidiTrackWriter::Encode() const {
    std::vector<const Event*> sorted;
    for (const Event& e : events_)
        sorted.push_back(&e);
    std::stable_sort(sorted.begin(), sorted.end(), [](const Event* a, const Event* b) {
        return a->tick != b->tick ? a->tick < b->tick : a->order < b->order;
    });
    std::vector<uint8_t> out;
    uint32_t now = 0;
    for (const Event* e : sorted) {
        PutVlq(out, e->tick - now);
        now = e->tick;
        out.insert(out.end(), e->bytes.begin(), e->bytes.end());
    }
    PutVlq(out, std::max(end_, now) - now);
    out.insert(out.end(), {0xff, 0x2f, 0x00});
    return out;
}

std::vector<uint8_t> EncodeMidiFile(const std::vector<MidiTrackWriter>& tracks, int division) {
    std::vector<uint8_t> out = {'M', 'T', 'h', 'd'};
    PutBe(out, 6, 4);
    PutBe(out, 1, 2);
    PutBe(out, static_cast<uint32_t>(tracks.size()), 2);
    PutBe(out, static_cast<uint32_t>(division) & 0x7fff, 2);
    for (const MidiTrackWriter& t : tracks) {
        const std::vector<uint8_t> body = t.Encode();
        out.insert(out.end(), {'M', 'T', 'r', 'k'});
        PutBe(out, static_cast<uint32_t>(body.size()), 4);
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

bool SaveFile(const std::string& path, const std::vector<uint8_t>& bytes, std::string& error) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    out.close();
    if (!out) {
        error = "cannot write " + path;
        return false;
    }
    return true;
}
