// Reads the note-ons of a track back out of a MIDI file the carol baker wrote.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <vector>

struct NoteOn {
    int key, velocity;
};

// Note-ons of one track of a Standard MIDI File (no running status), in file order.
inline std::vector<NoteOn> NoteOns(const std::vector<uint8_t>& file, size_t track) {
    std::vector<NoteOn> keys;
    // Chunk scanning starts at byte 14, just past the 14-byte MThd header. index counts every
    // chunk after it, so a foreign chunk between tracks takes a track number here.
    size_t p = 14, index = 0;
    while (p + 8 <= file.size()) {
        // The chunk length is the big-endian 32-bit value in bytes 4 to 7 of the chunk header. end
        // is clamped so that a length running past the file stops at its last byte.
        const size_t len = (size_t(file[p + 4]) << 24) | (size_t(file[p + 5]) << 16) |
                           (size_t(file[p + 6]) << 8) | file[p + 7];
        const size_t end = std::min(file.size(), p + 8 + len);
        if (index++ == track) {
            size_t q = p + 8;
            while (q < end) {
                // This loop skips the continuation bytes of the delta-time number, and the ++q
                // below skips its final byte. For example, delta 0x81 0x00 takes two steps.
                while (q < end && (file[q] & 0x80))
                    ++q; // delta time
                ++q;
                if (q >= end)
                    break;
                const uint8_t status = file[q];
                // For a meta event, skip the 0xff byte and the type byte, read the variable-length
                // data length, then jump past the data.
                if (status == 0xff) {
                    q += 2;
                    size_t n = 0;
                    while (q < end && (file[q] & 0x80))
                        n = (n << 7) | (file[q++] & 0x7f);
                    n = (n << 7) | file[q++];
                    q += n;
                } else {
                    const int kind = status & 0xf0;
                    // A note-on with velocity 0 counts as a note-off, so it is left out. The q + 2
                    // < end check keeps the velocity byte inside the chunk.
                    if (kind == 0x90 && q + 2 < end && file[q + 2] > 0)
                        keys.push_back({file[q + 1], file[q + 2]});
                    // Program change and channel pressure carry one data byte; every other status
                    // is stepped over as if it carried two.
                    q += (kind == 0xc0 || kind == 0xd0) ? 2 : 3;
                }
            }
            return keys;
        }
        p = end;
    }
    return keys;
}

inline std::vector<int> NoteOnKeys(const std::vector<uint8_t>& file, size_t track) {
    std::vector<int> keys;
    for (const NoteOn& n : NoteOns(file, track))
        keys.push_back(n.key);
    return keys;
}
