#include "CarolArranger.h"

#include "host/MidiWriter.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <sstream>

namespace carols {
namespace {

constexpr int kDivision = 480;
enum Channel { kMelody = 0, kPad = 1, kBass = 2, kArp = 3 };

struct Options {
    std::string file;
    std::vector<int> melody = {8}; // celesta
    int pad = 48;                  // string ensemble
    int bass = 32;                 // acoustic bass
    int arp = 46;                  // harp
    int arpFrom = 2;
    int verses = 1;
    double tempo = 0.0; // 0: the tune's own
    int transpose = 0;
    double gain = 0.0; // dB, through the key velocities
};

bool ToInt(const std::string& s, int low, int high, int& v) {
    std::istringstream in(s);
    long n = 0;
    if (!(in >> n) || !in.eof() || n < low || n > high)
        return false;
    v = static_cast<int>(n);
    return true;
}

bool ToDouble(const std::string& s, double low, double high, double& v) {
    std::istringstream in(s);
    double d = 0.0;
    if (!(in >> d) || !in.eof() || !(d >= low && d <= high))
        return false;
    v = d;
    return true;
}

bool ToProgram(const std::string& s, int& v) {
    if (s == "none") {
        v = -1;
        return true;
    }
    return ToInt(s, 0, 127, v);
}

bool ReadOptions(const AbcVersion& version, Options& o, std::string& error) {
    bool arpFromGiven = false;
    for (const auto& [key, value] : version.options) {
        bool ok = true;
        if (key == "file") {
            o.file = value;
            ok = !value.empty() && value.find('/') == std::string::npos;
        } else if (key == "melody") {
            o.melody.clear();
            std::istringstream list(value);
            std::string item;
            while (ok && std::getline(list, item, ',')) {
                int p = 0;
                ok = ToInt(item, 0, 127, p);
                o.melody.push_back(p);
            }
            ok = ok && !o.melody.empty();
        } else if (key == "pad") {
            ok = ToProgram(value, o.pad);
        } else if (key == "bass") {
            ok = ToProgram(value, o.bass);
        } else if (key == "arp") {
            ok = ToProgram(value, o.arp);
        } else if (key == "arpfrom") {
            ok = ToInt(value, 1, 20, o.arpFrom);
            arpFromGiven = true;
        } else if (key == "verses") {
            ok = ToInt(value, 1, 20, o.verses);
        } else if (key == "tempo") {
            int t = 0;
            ok = ToInt(value, 30, 240, t);
            o.tempo = t;
        } else if (key == "transpose") {
            ok = ToInt(value, -12, 12, o.transpose);
        } else if (key == "gain") {
            ok = ToDouble(value, -12.0, 6.0, o.gain);
        } else {
            error = "unknown version option \"" + key + "\"";
            return false;
        }
        if (!ok) {
            error = "bad value \"" + value + "\" for version option \"" + key + "\"";
            return false;
        }
    }
    if (!arpFromGiven && o.verses == 1)
        o.arpFrom = 1;
    return true;
}

uint32_t Tick(double beats) {
    return static_cast<uint32_t>(std::lround(beats * kDivision));
}

// A note length in ticks, shortened by gap so repeated keys re-strike cleanly.
uint32_t Held(double beats, uint32_t gap) {
    const uint32_t t = Tick(beats);
    return t > gap + 30 ? t - gap : std::max<uint32_t>(t / 2, 1);
}

// The key of pitch class pc in [low, low + 12).
int InRange(int pc, int low) {
    return low + ((pc - low) % 12 + 12) % 12;
}

std::vector<int> Voicing(const AbcChord& c, int transpose, int low) {
    std::vector<int> keys;
    for (size_t i = 0; i < c.intervals.size() && keys.size() < 4; ++i)
        if (c.intervals[i] < 12)
            keys.push_back(InRange(c.root + transpose + c.intervals[i], low));
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Beats within a bar where the bass plays: the main beats of the meter.
std::vector<double> StrongBeats(const AbcTune& t) {
    const double bar = t.BeatsPerBar();
    double step = bar;
    if (t.meterDen == 8 && t.meterNum % 3 == 0)
        step = 1.5;
    else if (bar >= 4.0 - 1e-9)
        step = 2.0;
    std::vector<double> beats;
    for (double b = 0.0; b < bar - 1e-9; b += step)
        beats.push_back(b);
    return beats;
}

const AbcChord* ChordAt(const AbcTune& t, double beat) {
    const AbcChord* current = nullptr;
    for (const AbcChord& c : t.chords) {
        if (c.start > beat + 1e-9)
            break;
        current = &c;
    }
    return current;
}

// The five tracks of a carol file and the tempo map, filled part by part.
struct Arranger {
    MidiTrackWriter conductor, melody, pad, bass, arp;
    bool usesPad = false, usesBass = false, usesArp = false;
    std::vector<std::pair<double, double>> tempi; // (beat, quarter notes per minute)
    double velocityScale = 1.0;                   // of the part being written

    // General MIDI synthesisers attenuate a key by 40 log10(127 / velocity) dB, so a gain in
    // dB scales velocities by 10^(gain / 40). The instruments of one tune can be much louder
    // than another's in the SoundFont; this evens the files out.
    int Velocity(int v) const {
        return std::clamp(static_cast<int>(std::lround(v * velocityScale)), 1, 127);
    }

    void Tempo(double beat, double bpm) {
        conductor.Tempo(Tick(beat), bpm);
        tempi.emplace_back(beat, bpm);
    }

    double Seconds(double endBeat) const {
        double seconds = 0.0;
        for (size_t i = 0; i < tempi.size(); ++i) {
            const double from = tempi[i].first;
            const double to = i + 1 < tempi.size() ? tempi[i + 1].first : endBeat;
            seconds += std::max(0.0, to - from) * 60.0 / tempi[i].second;
        }
        return seconds;
    }

    static void Controls(MidiTrackWriter& w, int channel, int volume, int pan, int reverb,
                         int chorus) {
        w.Control(0, channel, 7, volume);
        w.Control(0, channel, 10, pan);
        w.Control(0, channel, 91, reverb);
        w.Control(0, channel, 93, chorus);
    }

    void Melody(const AbcTune& tune, const Options& o, double offset, int verse) {
        const int program = o.melody[static_cast<size_t>(verse) % o.melody.size()];
        melody.Program(Tick(offset), kMelody, program);
        for (const AbcNote& n : tune.notes) {
            const bool downbeat = std::any_of(tune.bars.begin(), tune.bars.end(), [&](double b) {
                return std::fabs(b - n.start) < 1e-6;
            });
            melody.Note(Tick(offset + n.start), Held(n.length, 20), kMelody, n.key + o.transpose,
                        Velocity(downbeat ? 98 : 86));
        }
    }

    // Chord changes and bar starts, in time order, with the chord sounding from there.
    static std::vector<std::pair<double, const AbcChord*>> Changes(const AbcTune& tune) {
        std::vector<double> points(tune.bars.begin(), tune.bars.end());
        for (const AbcChord& c : tune.chords)
            points.push_back(c.start);
        std::sort(points.begin(), points.end());
        std::vector<std::pair<double, const AbcChord*>> out;
        for (double p : points) {
            if (p >= tune.length - 1e-9 || (!out.empty() && p - out.back().first < 1e-6))
                continue;
            out.emplace_back(p, ChordAt(tune, p));
        }
        return out;
    }

    void Pad(const AbcTune& tune, const Options& o, double offset) {
        pad.Program(Tick(offset), kPad, o.pad);
        const auto changes = Changes(tune);
        const double maxHold = 2.0 * tune.BeatsPerBar();
        for (size_t i = 0; i < changes.size(); ++i) {
            const AbcChord* c = changes[i].second;
            if (c == nullptr)
                continue;
            // Hold through bar lines while the chord stays, re-bowing every two bars.
            size_t j = i + 1;
            while (j < changes.size() && changes[j].second == c &&
                   changes[j].first - changes[i].first < maxHold)
                ++j;
            const double end = j < changes.size() ? changes[j].first : tune.length;
            for (int k : Voicing(*c, o.transpose, 53))
                pad.Note(Tick(offset + changes[i].first), Held(end - changes[i].first, 8), kPad, k,
                         Velocity(56));
            i = j - 1;
        }
    }

    void Bass(const AbcTune& tune, const Options& o, double offset) {
        bass.Program(Tick(offset), kBass, o.bass);
        std::vector<double> points;
        for (double bar : tune.bars)
            for (double b : StrongBeats(tune))
                points.push_back(bar + b);
        for (const AbcChord& c : tune.chords)
            points.push_back(c.start);
        std::sort(points.begin(), points.end());
        points.erase(std::unique(points.begin(), points.end(),
                                 [](double a, double b) { return std::fabs(a - b) < 1e-6; }),
                     points.end());
        const AbcChord* previous = nullptr;
        for (size_t i = 0; i < points.size(); ++i) {
            const double at = points[i];
            if (at >= tune.length - 1e-9)
                break;
            const AbcChord* c = ChordAt(tune, at);
            if (c == nullptr)
                continue;
            const double end =
                i + 1 < points.size() ? std::min(points[i + 1], tune.length) : tune.length;
            // The chord's own bass on a change, then its fifth on the next main beat.
            const bool repeat = c == previous;
            const int pc = repeat ? c->root + 7 : c->bass;
            bass.Note(Tick(offset + at), Held(end - at, 16), kBass, InRange(pc + o.transpose, 36),
                      Velocity(repeat ? 70 : 80));
            previous = repeat ? nullptr : c;
        }
    }

    void Arp(const AbcTune& tune, const Options& o, double offset) {
        arp.Program(Tick(offset), kArp, o.arp);
        const double step = 0.5;
        for (size_t b = 0; b < tune.bars.size(); ++b) {
            const double start = tune.bars[b];
            const double end = b + 1 < tune.bars.size() ? tune.bars[b + 1] : tune.length;
            int index = 0;
            for (double t = start; t < end - 1e-9; t += step, ++index) {
                const AbcChord* c = ChordAt(tune, t);
                if (c == nullptr)
                    continue;
                std::vector<int> keys = Voicing(*c, o.transpose, 67);
                keys.push_back(keys.front() + 12);
                const int n = static_cast<int>(keys.size());
                const int cycle = 2 * n - 2;
                const int pos = index % cycle;
                const int k = keys[static_cast<size_t>(pos < n ? pos : cycle - pos)];
                arp.Note(Tick(offset + t), Tick(step * 1.6), kArp, k,
                         Velocity(index == 0 ? 60 : 48));
            }
        }
    }

    // All verses of one tune from beat offset; returns the beat where it ends.
    double Part(const AbcTune& tune, const Options& o, double offset) {
        Tempo(offset, o.tempo > 0.0 ? o.tempo : tune.beatsPerMinute);
        velocityScale = std::pow(10.0, o.gain / 40.0);
        for (int v = 0; v < o.verses; ++v) {
            const double at = offset + v * tune.length;
            Melody(tune, o, at, v);
            if (o.pad >= 0) {
                usesPad = true;
                Pad(tune, o, at);
            }
            if (o.bass >= 0) {
                usesBass = true;
                Bass(tune, o, at);
            }
            if (o.arp >= 0 && v + 1 >= o.arpFrom) {
                usesArp = true;
                Arp(tune, o, at);
            }
        }
        return offset + o.verses * tune.length;
    }

    CarolFile Finish(const std::string& fileName, const std::string& title, const AbcTune& last,
                     double end) {
        conductor.Name(0, title);
        Controls(melody, kMelody, 110, 64, 70, 20);
        Controls(pad, kPad, 72, 44, 80, 40);
        Controls(bass, kBass, 88, 64, 50, 0);
        Controls(arp, kArp, 70, 88, 80, 30);
        // A gentle ritardando over the last bar.
        const double bpm = tempi.back().second;
        const double lastBar = end - std::min(last.BeatsPerBar(), last.length);
        Tempo(lastBar, bpm * 0.9);
        Tempo(lastBar + (end - lastBar) * 0.5, bpm * 0.78);
        std::vector<MidiTrackWriter> tracks = {conductor, melody};
        if (usesPad)
            tracks.push_back(pad);
        if (usesBass)
            tracks.push_back(bass);
        if (usesArp)
            tracks.push_back(arp);
        CarolFile out;
        out.fileName = fileName;
        out.bytes = EncodeMidiFile(tracks, kDivision);
        out.seconds = Seconds(end);
        return out;
    }
};

} // namespace

bool ArrangeCarol(const AbcTune& tune, const AbcVersion& version, CarolFile& out,
                  std::string& error) {
    Options o;
    if (!ReadOptions(version, o, error))
        return false;
    if (o.file.empty()) {
        error = "a version needs file=NAME";
        return false;
    }
    Arranger a;
    const double end = a.Part(tune, o, 0.0);
    out = a.Finish(o.file, tune.title, tune, end);
    return true;
}

bool ArrangeMedley(const std::string& fileName, const std::string& title,
                   const std::vector<MedleyPart>& parts, CarolFile& out, std::string& error) {
    if (parts.empty() || fileName.empty()) {
        error = "a medley needs a file name and at least one part";
        return false;
    }
    Arranger a;
    double at = 0.0;
    for (size_t i = 0; i < parts.size(); ++i) {
        Options o;
        if (!ReadOptions(parts[i].options, o, error)) {
            error = "part " + std::to_string(i + 1) + ": " + error;
            return false;
        }
        // One bar's breath between the tunes.
        at = a.Part(*parts[i].tune, o, at) +
             (i + 1 < parts.size() ? parts[i].tune->BeatsPerBar() : 0.0);
    }
    out = a.Finish(fileName, title, *parts.back().tune, at);
    return true;
}

} // namespace carols
