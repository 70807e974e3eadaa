// A reader of the ABC notation subset the carol melodies use: header fields X T M L Q K, notes
// with accidentals, octave marks and lengths, rests, ties, broken rhythm, triplets, chord
// brackets, quoted chord symbols, bar lines with repeats and first and second endings. Lyrics
// lines (w:, W:) and decorations are skipped. Key signatures and bar accidentals follow the
// standard; accidentals hold for the rest of the bar at the same octave.
#include "AbcTune.h"

#include <cctype>
#include <cmath>
#include <cstdlib>
#include <map>
#include <memory>
#include <sstream>

namespace carols {
namespace {

struct Elem {
    enum Kind { kNote, kChord, kBar } kind = kNote;
    std::vector<int> keys; // none: a rest
    double length = 0.0;
    bool tie = false;
    AbcChord chord;
    bool repeatStart = false, repeatEnd = false;
    int ending = 0;
    int line = 0;
};

int PitchClassOfLetter(char upper) {
    static const int pcs[7] = {9, 11, 0, 2, 4, 5, 7}; // A..G
    return pcs[upper - 'A'];
}

// Sharps (positive) or flats (negative) of a key such as "G", "Bb", "F#m", "Edor", "Dmix".
bool KeySignature(const std::string& keyText, int& accidentals, std::string& error) {
    std::string s;
    for (char c : keyText)
        if (!std::isspace(static_cast<unsigned char>(c)))
            s += c;
    if (s.empty() || s[0] < 'A' || s[0] > 'G') {
        error = "key \"" + keyText + "\" is not one this reader knows";
        return false;
    }
    static const std::map<char, int> major = {{'C', 0}, {'G', 1}, {'D', 2}, {'A', 3},
                                              {'E', 4}, {'B', 5}, {'F', -1}};
    int n = major.at(s[0]);
    size_t i = 1;
    if (i < s.size() && s[i] == '#') {
        n += 7;
        ++i;
    } else if (i < s.size() && s[i] == 'b') {
        n -= 7;
        ++i;
    }
    std::string mode = s.substr(i);
    for (char& c : mode)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const std::map<std::string, int> modes = {
        {"", 0},     {"maj", 0},  {"ion", 0}, {"m", -3},   {"min", -3}, {"aeo", -3},
        {"dor", -2}, {"mix", -1}, {"lyd", 1}, {"phr", -4}, {"loc", -5}};
    const auto it = modes.find(mode.substr(0, std::min<size_t>(mode.size(), mode == "m" ? 1 : 3)));
    if (it == modes.end()) {
        error = "mode of key \"" + keyText + "\" is not one this reader knows";
        return false;
    }
    accidentals = n + it->second;
    if (accidentals < -7 || accidentals > 7) {
        error = "key \"" + keyText + "\" needs more than seven accidentals";
        return false;
    }
    return true;
}

// Alteration per letter A..G for a key signature.
void KeyAlterations(int accidentals, int alter[7]) {
    for (int i = 0; i < 7; ++i)
        alter[i] = 0;
    const char* sharps = "FCGDAEB";
    const char* flats = "BEADGCF";
    for (int i = 0; i < accidentals; ++i)
        alter[sharps[i] - 'A'] = 1;
    for (int i = 0; i < -accidentals; ++i)
        alter[flats[i] - 'A'] = -1;
}

bool ParseFraction(const std::string& s, double& value) {
    int a = 0, b = 0;
    char slash = 0;
    std::istringstream in(s);
    if (!(in >> a >> slash >> b) || slash != '/' || a <= 0 || b <= 0)
        return false;
    value = static_cast<double>(a) / b;
    return true;
}

std::string Trim(const std::string& s) {
    size_t a = s.find_first_not_of(" \t\r");
    size_t b = s.find_last_not_of(" \t\r");
    return a == std::string::npos ? std::string() : s.substr(a, b - a + 1);
}

class BodyParser {
  public:
    BodyParser(double unitBeats, int keyAccidentals) : unit_(unitBeats) {
        KeyAlterations(keyAccidentals, key_);
    }

    bool Line(const std::string& text, int lineNo, std::string& error) {
        s_ = text;
        i_ = 0;
        line_ = lineNo;
        while (i_ < s_.size()) {
            const char c = s_[i_];
            if (c == '%')
                break;
            if (std::isspace(static_cast<unsigned char>(c)) || c == '\\' || c == '`' || c == ')' ||
                c == '.' || c == '~') {
                ++i_;
            } else if (c == '"') {
                if (!ChordSymbol(error))
                    return false;
            } else if (c == '!' || c == '+') {
                const size_t end = s_.find(c, i_ + 1);
                if (end == std::string::npos)
                    return Fail("decoration is not closed", error);
                i_ = end + 1;
            } else if (c == '{') {
                const size_t end = s_.find('}', i_ + 1);
                if (end == std::string::npos)
                    return Fail("grace notes are not closed", error);
                i_ = end + 1;
            } else if (c == '(') {
                ++i_;
                if (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
                    const int p = s_[i_++] - '0';
                    const int q = (p == 2 || p == 4) ? 3 : 2;
                    if (p < 2 || p > 9)
                        return Fail("tuplet of this size is not supported", error);
                    tupletLeft_ = p;
                    tupletScale_ = static_cast<double>(q) / p;
                }
            } else if (c == '-') {
                if (elems.empty() || elems.back().kind != Elem::kNote || elems.back().keys.empty())
                    return Fail("tie without a note before it", error);
                elems.back().tie = true;
                ++i_;
            } else if (c == '>' || c == '<') {
                if (elems.empty() || elems.back().kind != Elem::kNote)
                    return Fail("broken rhythm without a note before it", error);
                int n = 0;
                while (i_ < s_.size() && s_[i_] == c) {
                    ++n;
                    ++i_;
                }
                const double shift = 1.0 - std::pow(0.5, n); // > 1.5/0.5, >> 1.75/0.25
                const double first = c == '>' ? 1.0 + shift : 1.0 - shift;
                elems.back().length *= first;
                nextScale_ = 2.0 - first;
            } else if (c == '|' || c == ':' ||
                       (c == '[' && i_ + 1 < s_.size() &&
                        (s_[i_ + 1] == '|' ||
                         std::isdigit(static_cast<unsigned char>(s_[i_ + 1]))))) {
                if (!Bar(error))
                    return false;
            } else if (c == ']') {
                ++i_; // closes "[|" style bars written as "|]"; stray ones are harmless
            } else if (c == '[') {
                if (!Note(true, error))
                    return false;
            } else if (std::isalpha(static_cast<unsigned char>(c)) && i_ + 1 < s_.size() &&
                       s_[i_ + 1] == ':' && !IsNoteLetter(c)) {
                return Fail("fields inside the tune body are not supported", error);
            } else if (IsNoteStart(c)) {
                if (!Note(false, error))
                    return false;
            } else {
                return Fail(std::string("unexpected character '") + c + "'", error);
            }
        }
        return true;
    }

    std::vector<Elem> elems;

  private:
    static bool IsNoteLetter(char c) { return (c >= 'A' && c <= 'G') || (c >= 'a' && c <= 'g'); }
    static bool IsNoteStart(char c) {
        return IsNoteLetter(c) || c == '^' || c == '_' || c == '=' || c == 'z' || c == 'x';
    }

    bool Fail(const std::string& what, std::string& error) const {
        error =
            "line " + std::to_string(line_) + ", column " + std::to_string(i_ + 1) + ": " + what;
        return false;
    }

    bool ChordSymbol(std::string& error) {
        const size_t end = s_.find('"', i_ + 1);
        if (end == std::string::npos)
            return Fail("chord symbol is not closed", error);
        const std::string text = s_.substr(i_ + 1, end - i_ - 1);
        i_ = end + 1;
        if (!text.empty() && std::string("^_<>@").find(text[0]) != std::string::npos)
            return true; // an annotation, not a chord
        Elem e;
        e.kind = Elem::kChord;
        e.line = line_;
        if (!ParseChordSymbol(text, e.chord))
            return Fail("chord symbol \"" + text + "\" is not one this reader knows", error);
        elems.push_back(e);
        return true;
    }

    bool Bar(std::string& error) {
        Elem e;
        e.kind = Elem::kBar;
        e.line = line_;
        std::string run;
        while (i_ < s_.size() && std::string("|:[]").find(s_[i_]) != std::string::npos) {
            if (s_[i_] == '[' && i_ + 1 < s_.size() && IsNoteStart(s_[i_ + 1]))
                break; // a chord bracket follows the bar line
            run += s_[i_++];
        }
        if (i_ < s_.size() && (s_[i_] == '1' || s_[i_] == '2') && !run.empty() &&
            (run.back() == '|' || run.back() == '[')) {
            e.ending = s_[i_++] - '0';
        }
        e.repeatStart = run.find("|:") != std::string::npos || run == "::" ||
                        run.find(":|:") != std::string::npos;
        e.repeatEnd = run.find(":|") != std::string::npos || run == "::" ||
                      run.find(":]") != std::string::npos;
        if (run == "::")
            e.repeatStart = e.repeatEnd = true;
        if (run.find_first_of("|:[") == std::string::npos && e.ending == 0)
            return Fail("bar line not understood", error);
        elems.push_back(e);
        barAlter_.clear();
        return true;
    }

    // One note, rest or bracketed chord with its length.
    bool Note(bool bracket, std::string& error) {
        Elem e;
        e.kind = Elem::kNote;
        e.line = line_;
        if (bracket) {
            ++i_;
            while (i_ < s_.size() && s_[i_] != ']') {
                int key = 0;
                if (!Pitch(key, error))
                    return false;
                e.keys.push_back(key);
                double ignored = 0.0;
                if (!Length(ignored))
                    return Fail("note length not understood", error);
            }
            if (i_ >= s_.size())
                return Fail("chord bracket is not closed", error);
            ++i_;
        } else if (s_[i_] == 'z' || s_[i_] == 'x') {
            ++i_;
        } else {
            int key = 0;
            if (!Pitch(key, error))
                return false;
            e.keys.push_back(key);
        }
        double mult = 1.0;
        if (!Length(mult))
            return Fail("note length not understood", error);
        e.length = unit_ * mult * nextScale_;
        nextScale_ = 1.0;
        if (tupletLeft_ > 0) {
            e.length *= tupletScale_;
            --tupletLeft_;
        }
        elems.push_back(e);
        return true;
    }

    bool Pitch(int& key, std::string& error) {
        int acc = 0;
        bool explicitAcc = false;
        while (i_ < s_.size() && (s_[i_] == '^' || s_[i_] == '_' || s_[i_] == '=')) {
            explicitAcc = true;
            acc += s_[i_] == '^' ? 1 : s_[i_] == '_' ? -1 : 0;
            ++i_;
        }
        if (i_ >= s_.size() || !IsNoteLetter(s_[i_]))
            return Fail("note letter expected", error);
        const char letter = s_[i_++];
        const char upper = static_cast<char>(std::toupper(static_cast<unsigned char>(letter)));
        int octave = letter >= 'a' ? 1 : 0;
        while (i_ < s_.size() && (s_[i_] == '\'' || s_[i_] == ',')) {
            octave += s_[i_] == '\'' ? 1 : -1;
            ++i_;
        }
        const int slot = (upper - 'A') * 32 + octave + 16;
        if (explicitAcc)
            barAlter_[slot] = acc;
        const auto it = barAlter_.find(slot);
        const int alter = it != barAlter_.end() ? it->second : key_[upper - 'A'];
        key = 60 + 12 * octave + PitchClassOfLetter(upper) + alter;
        if (key < 0 || key > 127)
            return Fail("note outside the MIDI range", error);
        return true;
    }

    bool Length(double& mult) {
        int num = 0;
        bool hasNum = false;
        while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) {
            num = num * 10 + (s_[i_++] - '0');
            hasNum = true;
            if (num > 64)
                return false;
        }
        double m = hasNum ? num : 1;
        while (i_ < s_.size() && s_[i_] == '/') {
            ++i_;
            int den = 0;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])))
                den = den * 10 + (s_[i_++] - '0');
            m /= den > 0 ? den : 2;
        }
        mult = m;
        return m > 0.0;
    }

    std::string s_;
    size_t i_ = 0;
    int line_ = 0;
    double unit_;
    int key_[7];
    std::map<int, int> barAlter_;
    double nextScale_ = 1.0;
    int tupletLeft_ = 0;
    double tupletScale_ = 1.0;
};

// Plays the elements in performance order, unrolling repeats and endings.
bool Unroll(const std::vector<Elem>& elems, AbcTune& tune, std::string& error) {
    double t = 0.0;
    size_t repeatFrom = 0;
    int pass = 1;
    bool lastTied = false;
    auto markBar = [&](double at) {
        if (tune.bars.empty() || at > tune.bars.back() + 1e-9)
            tune.bars.push_back(at);
    };
    for (size_t i = 0; i < elems.size(); ++i) {
        const Elem& e = elems[i];
        if (e.kind == Elem::kChord) {
            AbcChord c = e.chord;
            c.start = t;
            if (!tune.chords.empty() && std::fabs(tune.chords.back().start - t) < 1e-9)
                tune.chords.back() = c;
            else
                tune.chords.push_back(c);
        } else if (e.kind == Elem::kNote) {
            if (!e.keys.empty()) {
                if (lastTied && !tune.notes.empty() && tune.notes.back().key == e.keys[0] &&
                    e.keys.size() == 1) {
                    tune.notes.back().length += e.length;
                } else {
                    for (int k : e.keys)
                        tune.notes.push_back({t, e.length, k});
                }
            }
            lastTied = e.tie;
            t += e.length;
        } else {
            if (e.ending == 1 && pass == 2) {
                size_t j = i + 1;
                while (j < elems.size() && !(elems[j].kind == Elem::kBar && elems[j].ending == 2))
                    ++j;
                if (j == elems.size()) {
                    error = "line " + std::to_string(e.line) + ": first ending without a second";
                    return false;
                }
                i = j;
                pass = 1;
                repeatFrom = j + 1;
                markBar(t);
                continue;
            }
            markBar(t);
            if (e.repeatEnd && pass == 1) {
                pass = 2;
                i = repeatFrom - 1; // the loop's ++i lands on repeatFrom
                continue;
            }
            if (e.repeatEnd && pass == 2)
                pass = 1;
            if (e.repeatStart || (e.repeatEnd && pass == 1))
                repeatFrom = i + 1;
        }
    }
    tune.length = t;
    if (!tune.bars.empty() && tune.bars.front() > 1e-9 &&
        tune.bars.front() < tune.BeatsPerBar() - 1e-9)
        tune.pickup = tune.bars.front();
    if (tune.bars.empty() || tune.bars.front() > 1e-9)
        tune.bars.insert(tune.bars.begin(), 0.0);
    if (tune.bars.back() >= t - 1e-9)
        tune.bars.pop_back(); // the final bar line starts nothing
    return true;
}

} // namespace

bool ParseChordSymbol(const std::string& symbol, AbcChord& chord) {
    const std::string s = Trim(symbol);
    if (s.empty() || s[0] < 'A' || s[0] > 'G')
        return false;
    size_t i = 1;
    int root = PitchClassOfLetter(s[0]);
    if (i < s.size() && (s[i] == '#' || s[i] == 'b')) {
        root += s[i] == '#' ? 1 : -1;
        ++i;
    }
    std::string quality = s.substr(i);
    std::string bassPart;
    const size_t slash = quality.find('/');
    if (slash != std::string::npos) {
        bassPart = quality.substr(slash + 1);
        quality = quality.substr(0, slash);
    }
    static const std::map<std::string, std::vector<int>> qualities = {
        {"", {0, 4, 7}},          {"m", {0, 3, 7}},         {"7", {0, 4, 7, 10}},
        {"m7", {0, 3, 7, 10}},    {"maj7", {0, 4, 7, 11}},  {"dim", {0, 3, 6}},
        {"dim7", {0, 3, 6, 9}},   {"aug", {0, 4, 8}},       {"sus4", {0, 5, 7}},
        {"sus2", {0, 2, 7}},      {"6", {0, 4, 7, 9}},      {"m6", {0, 3, 7, 9}},
        {"9", {0, 4, 7, 10, 14}}, {"7sus4", {0, 5, 7, 10}}, {"m7b5", {0, 3, 6, 10}}};
    const auto it = qualities.find(quality);
    if (it == qualities.end())
        return false;
    AbcChord c;
    c.root = (root + 12) % 12;
    c.bass = c.root;
    c.intervals = it->second;
    if (!bassPart.empty()) {
        if (bassPart[0] < 'A' || bassPart[0] > 'G' || bassPart.size() > 2)
            return false;
        int b = PitchClassOfLetter(bassPart[0]);
        if (bassPart.size() == 2) {
            if (bassPart[1] != '#' && bassPart[1] != 'b')
                return false;
            b += bassPart[1] == '#' ? 1 : -1;
        }
        c.bass = (b + 12) % 12;
    }
    chord = c;
    return true;
}

bool ParseAbc(const std::string& text, AbcTune& tune, std::string& error) {
    AbcTune out;
    std::istringstream in(text);
    std::string line;
    int lineNo = 0;
    double unit = -1.0;
    bool inBody = false;
    bool haveMeter = false, haveKey = false;
    std::unique_ptr<BodyParser> body;
    std::string tempoSpec;
    while (std::getline(in, line)) {
        ++lineNo;
        const std::string t = Trim(line);
        if (t.rfind("%%tg-version", 0) == 0) {
            AbcVersion v;
            std::istringstream words(t.substr(12));
            std::string w;
            while (words >> w) {
                const size_t eq = w.find('=');
                if (eq == std::string::npos || eq == 0) {
                    error = "line " + std::to_string(lineNo) + ": version option \"" + w +
                            "\" is not key=value";
                    return false;
                }
                v.options.emplace_back(w.substr(0, eq), w.substr(eq + 1));
            }
            out.versions.push_back(v);
            continue;
        }
        if (t.empty() || t[0] == '%')
            continue;
        const bool isField =
            t.size() >= 2 && t[1] == ':' && std::isalpha(static_cast<unsigned char>(t[0]));
        if (isField && (t[0] == 'w' || t[0] == 'W'))
            continue; // lyrics
        if (!inBody) {
            if (!isField) {
                error = "line " + std::to_string(lineNo) + ": tune body before the K: field";
                return false;
            }
            const std::string value = Trim(t.substr(2));
            switch (t[0]) {
            case 'T':
                if (out.title.empty())
                    out.title = value;
                break;
            case 'M':
                if (value == "C") {
                    out.meterNum = out.meterDen = 4;
                } else if (value == "C|") {
                    out.meterNum = out.meterDen = 2;
                } else {
                    double ignored = 0.0;
                    char slash = 0;
                    std::istringstream m(value);
                    if (!ParseFraction(value, ignored) ||
                        !(m >> out.meterNum >> slash >> out.meterDen)) {
                        error = "line " + std::to_string(lineNo) + ": meter \"" + value + "\"";
                        return false;
                    }
                }
                haveMeter = true;
                break;
            case 'L':
                if (!ParseFraction(value, unit)) {
                    error = "line " + std::to_string(lineNo) + ": unit length \"" + value + "\"";
                    return false;
                }
                unit *= 4.0; // in quarter-note beats
                break;
            case 'Q':
                tempoSpec = value;
                break;
            case 'K': {
                int acc = 0;
                if (!KeySignature(value, acc, error)) {
                    error = "line " + std::to_string(lineNo) + ": " + error;
                    return false;
                }
                if (unit <= 0.0) {
                    error = "line " + std::to_string(lineNo) + ": L: must come before K:";
                    return false;
                }
                body = std::make_unique<BodyParser>(unit, acc);
                inBody = haveKey = true;
                break;
            }
            default:
                break; // X:, C:, S: and friends carry nothing the baker needs
            }
            continue;
        }
        if (isField) {
            error = "line " + std::to_string(lineNo) +
                    ": fields inside the tune body are not supported";
            return false;
        }
        if (!body->Line(line, lineNo, error))
            return false;
    }
    if (!haveMeter || !haveKey) {
        error = "M: and K: fields are required";
        return false;
    }
    // Tempo "1/4=100" or "3/8=60": the beat's length times its count per minute.
    const size_t eq = tempoSpec.find('=');
    double beat = 0.0;
    if (eq == std::string::npos || !ParseFraction(Trim(tempoSpec.substr(0, eq)), beat) ||
        std::atof(tempoSpec.c_str() + eq + 1) <= 0.0) {
        error = "Q: must be written as \"1/4=100\"";
        return false;
    }
    out.beatsPerMinute = beat * 4.0 * std::atof(tempoSpec.c_str() + eq + 1);
    if (!Unroll(body->elems, out, error))
        return false;
    if (out.notes.empty()) {
        error = "the tune has no notes";
        return false;
    }
    tune = std::move(out);
    return true;
}

} // namespace carols
