/*
 * Turns argv into a ParseResult. An Args cursor walks the words and splits each into an option
 * name and an optional attached "=value". ParseCommandLine dispatches on that name, pulls values
 * through Args and checks them with ParseInt, ParseSeconds, ParseSize, ParseGeometry and
 * ParseWindowId. Every mode option goes through one setMode check, so two different modes fail,
 * and options that only matter in some modes are checked after all words are read. Other names are
 * looked up in the host option table and kept as one-run overrides, and UsageText builds the help
 * text from the same table.
 */
#include "host/CommandLine.h"

#include <cerrno>
#include <cmath>
#include <cstdlib>

namespace {

// Accepts only a whole base-10 number within [low, high]: errno catches overflow past long long,
// and *end catches trailing text, so "12abc" fails while "-3" passes if low allows it.
bool ParseInt(const std::string& text, long long low, long long high, long long& out) {
    if (text.empty())
        return false;
    // Cleared first because strtoll sets errno on overflow but never resets it.
    errno = 0;
    char* end = nullptr;
    const long long v = std::strtoll(text.c_str(), &end, 10);
    if (errno != 0 || *end != '\0' || v < low || v > high)
        return false;
    out = v;
    return true;
}

// Takes fractions such as "2.5" from 0 to 86400 inclusive; NaN is rejected explicitly because it
// would pass both range comparisons.
bool ParseSeconds(const std::string& text, double& out) {
    if (text.empty())
        return false;
    char* end = nullptr;
    const double v = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(v) || v < 0.0 || v > 86400.0)
        return false;
    out = v;
    return true;
}

// Cursor over argv that starts after the program name; a word's "=value" waits in attached_ until
// Value or OptionalValue takes it.
class Args {
  public:
    Args(int argc, const char* const* argv) : argc_(argc), argv_(argv) {}
    bool More() const { return i_ < argc_; }
    // The next word as a long option name (dashes and any "=value" removed).
    std::string NextName() {
        std::string a = argv_[i_++];
        // Cleared for each word so that one option's attached value is never read as the next
        // option's value.
        attached_.reset();
        const size_t eq = a.find('=');
        // The split on '=' only applies to words starting with a dash, so a plain "a=b" stays a
        // stray word; "-window-id=0x42" gives name "window-id" with "0x42" attached.
        if (eq != std::string::npos && a.rfind("-", 0) == 0) {
            attached_ = a.substr(eq + 1);
            a = a.substr(0, eq);
        }
        if (a.rfind("--", 0) == 0)
            return a.substr(2);
        if (a.size() > 1 && a[0] == '-')
            return a.substr(1); // XScreenSaver's single-dash spelling
        // The \x01 prefix cannot begin a real option name, so ParseCommandLine tells stray words
        // apart by their first character.
        return "\x01" + a;      // not an option
    }
    // An attached value wins; otherwise the next word is consumed whatever it looks like, so in
    // "--seed --fps" the seed text is "--fps", which ParseInt then rejects.
    bool Value(std::string& out) {
        if (attached_) {
            out = *attached_;
            attached_.reset();
            return true;
        }
        if (i_ >= argc_)
            return false;
        out = argv_[i_++];
        return true;
    }
    // An optional value: taken when attached or when the next word satisfies `accept`.
    template <class F> bool OptionalValue(std::string& out, F accept) {
        if (attached_)
            return Value(out);
        // The next word is only peeked at and stays unread unless accept approves it, so "--window
        // --fps" leaves --fps to be read as an option.
        if (i_ < argc_ && accept(argv_[i_])) {
            out = argv_[i_++];
            return true;
        }
        return false;
    }
    // Tells a bare boolean flag from one written as "--flag=value".
    bool HasAttached() const { return attached_.has_value(); }

  private:
    int argc_;
    const char* const* argv_;
    int i_ = 1;
    std::optional<std::string> attached_;
};

} // namespace

// Splits at the first 'x' or 'X', and each side must be 1..16384: "800x600" works, while "800x",
// "0x600" and "800x600x2" fail, the last because "600x2" has trailing text.
bool ParseSize(const std::string& text, int& width, int& height) {
    const size_t x = text.find_first_of("xX");
    if (x == std::string::npos)
        return false;
    long long w = 0, h = 0;
    if (!ParseInt(text.substr(0, x), 1, 16384, w) || !ParseInt(text.substr(x + 1), 1, 16384, h))
        return false;
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    return true;
}

bool ParseGeometry(const std::string& text, int& width, int& height) {
    // The size stays 0x0 when the geometry gives offsets only ("+10+20"), which the caller reads
    // as no size.
    width = height = 0;
    const size_t offset = text.find_first_of("+-");
    const std::string size = text.substr(0, offset);
    if (!size.empty() && !ParseSize(size, width, height))
        return false;
    // With no sign the whole text was the size, so an empty text is refused here.
    if (offset == std::string::npos)
        return !size.empty();
    // "+X+Y" (either sign): two whole numbers, taken apart only to check them.
    const std::string rest = text.substr(offset);
    // The second sign is searched from index 1 to skip the first: "800x600-0+5" gives x "0" and y
    // "5", each within 0..65535, and a single sign fails.
    const size_t second = rest.find_first_of("+-", 1);
    long long x = 0, y = 0;
    return second != std::string::npos && ParseInt(rest.substr(1, second - 1), 0, 65535, x) &&
           ParseInt(rest.substr(second + 1), 0, 65535, y);
}

bool ParseWindowId(const std::string& text, unsigned long& id) {
    // A leading '-' is refused because strtoull would accept it and wrap the value round.
    if (text.empty() || text[0] == '-')
        return false;
    errno = 0;
    char* end = nullptr;
    // Hex needs a digit after "0x": a bare "0x" is read in base 10, stops at 'x' and fails. Ids of
    // zero or above 32 bits are refused.
    const bool hex = text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X');
    const unsigned long long v = std::strtoull(text.c_str(), &end, hex ? 16 : 10);
    if (errno != 0 || *end != '\0' || v == 0 || v > 0xffffffffULL)
        return false;
    id = static_cast<unsigned long>(v);
    return true;
}

// Returns at the first error with ok false and a message naming the option, so later words are
// never looked at; the *Given flags record options whose meaning depends on the final mode.
ParseResult ParseCommandLine(int argc, const char* const* argv) {
    ParseResult r;
    RunOptions& o = r.options;
    Args args(argc, argv);
    bool sizeGiven = false, atGiven = false, modeGiven = false, geometryGiven = false;
    int geometryWidth = 0, geometryHeight = 0;
    // Yields r by value with the error filled in, to be returned at once.
    auto fail = [&](const std::string& msg) {
        r.ok = false;
        r.error = msg;
        return r;
    };
    // Repeating the same mode ("--window --window") is allowed, and a second, different mode is
    // refused.
    auto setMode = [&](RunMode m) -> bool {
        if (modeGiven && o.mode != m)
            return false;
        modeGiven = true;
        o.mode = m;
        return true;
    };
    while (args.More()) {
        const std::string name = args.NextName();
        std::string v;
        if (name[0] == '\x01')
            return fail("unexpected argument \"" + name.substr(1) + "\"");
        // Help and version end parsing at once: words after them are not checked, while an error
        // in an earlier word would already have returned.
        if (name == "help" || name == "h") {
            setMode(RunMode::Help);
            r.ok = true;
            return r; // help wins over everything else
        } else if (name == "version") {
            setMode(RunMode::Version);
            r.ok = true;
            return r;
        } else if (name == "window") {
            if (!setMode(RunMode::Window))
                return fail("--window cannot be combined with another mode");
            if (args.OptionalValue(v, [](const char* s) {
                    int w, h;
                    return ParseSize(s, w, h);
                })) {
                // Parsed again into the real fields, since the accept test only checked the word.
                if (!ParseSize(v, o.width, o.height))
                    return fail("--window takes a size such as 800x600, not \"" + v + "\"");
            }
        } else if (name == "preview") {
            if (!setMode(RunMode::Preview))
                return fail("--preview cannot be combined with another mode");
        } else if (name == "root") {
            // xscreensaver-settings' preview pane passes "--root --window-id ID": the window
            // named wins, as with every hack.
            if (!(modeGiven && o.mode == RunMode::WindowId) && !setMode(RunMode::Root))
                return fail("--root cannot be combined with another mode");
        } else if (name == "window-id") {
            // Turning an earlier --root into WindowId lets setMode pass, so "--root --window-id
            // 0x42" ends as WindowId in either order.
            if (modeGiven && o.mode == RunMode::Root)
                o.mode = RunMode::WindowId;
            if (!setMode(RunMode::WindowId))
                return fail("--window-id cannot be combined with another mode");
            if (!args.Value(v) || !ParseWindowId(v, o.windowId))
                return fail("--window-id takes an X window id (hexadecimal 0x... or decimal)");
        } else if (name == "snapshot") {
            if (!setMode(RunMode::Snapshot))
                return fail("--snapshot cannot be combined with another mode");
            if (!args.Value(o.snapshotPath) || o.snapshotPath.empty())
                return fail("--snapshot takes the name of a PNG file");
        } else if (name == "at") {
            // --at may come before or after --snapshot; atGiven is checked against the mode after
            // the loop.
            if (!args.Value(v) || !ParseSeconds(v, o.atSeconds))
                return fail("--at takes a number of seconds from 0 to 86400");
            atGiven = true;
        } else if (name == "frames") {
            long long n = 0;
            if (!setMode(RunMode::Frames))
                return fail("--frames cannot be combined with another mode");
            if (!args.Value(v) || !ParseInt(v, 1, 1000000, n))
                return fail("--frames takes a count from 1 to 1000000");
            o.frameCount = static_cast<int>(n);
        } else if (name == "out") {
            if (!args.Value(o.outDir) || o.outDir.empty())
                return fail("--out takes a folder");
        } else if (name == "seed") {
            long long n = 0;
            // The range is that of a 32-bit unsigned, so 0 is a valid seed and the cast keeps the
            // value where unsigned has 32 bits.
            if (!args.Value(v) || !ParseInt(v, 0, 4294967295LL, n))
                return fail("--seed takes a number from 0 to 4294967295");
            o.seed = static_cast<unsigned>(n);
        } else if (name == "size") {
            // --size and --window WxH write the same fields, so the later of the two wins.
            if (!args.Value(v) || !ParseSize(v, o.width, o.height))
                return fail("--size takes a size such as 640x480");
            sizeGiven = true;
        } else if (name == "data") {
            if (!args.Value(o.dataDir) || o.dataDir.empty())
                return fail("--data takes the resource folder");
        } else if (name == "fps") {
            o.showFps = true;
        } else if (name == "delay") {
            long long n = 0; // XScreenSaver's pause after each frame
            if (!args.Value(v) || !ParseInt(v, 0, 100000000, n))
                return fail("--delay takes a number of microseconds");
            // Microseconds to seconds: -delay 20000 gives 0.02, and the largest value, 100000000,
            // gives 100 seconds.
            o.frameDelay = static_cast<double>(n) * 1e-6;
        } else if (name == "no-fps") {
            o.showFps = false;
        } else if (name == "geometry") {
            if (!args.Value(v) || !ParseGeometry(v, geometryWidth, geometryHeight))
                return fail("--geometry takes WxH, WxH+X+Y or +X+Y, not \"" + v + "\"");
            geometryGiven = true;
        } else if (name == "visual" || name == "name" || name == "bg" || name == "fg") {
            // The X toolkit options every hack accepts; the context picks its own visual.
            if (!args.Value(v) || v.empty())
                return fail("--" + name + " takes a value");
        } else if (name == "install" || name == "noinstall" || name == "mono" || name == "pair" ||
                   name == "sync" || name == "nosync") {
            // Colormap, monochrome, side-by-side and protocol options of the hacks: nothing
            // here depends on them.
        } else if (name == "register") {
            if (!setMode(RunMode::Register))
                return fail("--register cannot be combined with another mode");
        } else if (name == "display") {
            if (!args.Value(o.display) || o.display.empty())
                return fail("--display takes an X display name");
        } else if (name == "config") {
            if (!setMode(RunMode::Config))
                return fail("--config cannot be combined with another mode");
        } else if (const HostOption* opt = FindOptionByFlag(name)) {
            // A boolean flag on its own means 1; "--flag=0" goes through ParseOptionValue like any
            // other type, and a detached next word is never taken as a boolean's value.
            if (opt->type == OptionType::Bool && !args.HasAttached()) {
                o.overrides.emplace_back(opt, 1);
                continue;
            }
            std::optional<int64_t> value;
            // A missing value leaves value empty, so it gets the same range message as a bad one.
            if (args.Value(v))
                value = ParseOptionValue(*opt, v);
            if (!value) {
                // A Choice option lists its first two choices, and any other type its low and high
                // bounds.
                std::string range =
                    opt->type == OptionType::Choice
                        ? std::string(opt->choices[0]) + " or " + opt->choices[1]
                        : std::to_string(opt->low) + " to " + std::to_string(opt->high);
                return fail("--" + name + " takes " + range);
            }
            o.overrides.emplace_back(opt, *value);
        } else if (name.rfind("no-", 0) == 0 && FindOptionByFlag(name.substr(3)) &&
                   FindOptionByFlag(name.substr(3))->type == OptionType::Bool) {
            // "no-X" gives 0 only for boolean options; for any other option it falls through to
            // the unknown-option error.
            o.overrides.emplace_back(FindOptionByFlag(name.substr(3)), 0);
        } else {
            return fail("unknown option \"" + name + "\" (see --help)");
        }
    }
    // A geometry only makes the run windowed when no mode was named, and its size only fills a
    // width nothing else set: "-geometry 800x600+0+0" alone gives an 800x600 Window.
    if (geometryGiven) {
        // As with the hacks, a geometry asks for a window of that size.
        if (!modeGiven) {
            o.mode = RunMode::Window;
            modeGiven = true;
        }
        if (o.mode == RunMode::Window && o.width == 0 && geometryWidth > 0) {
            o.width = geometryWidth;
            o.height = geometryHeight;
        }
    }
    // These checks run after all words, so "--out d --frames 10" is accepted in that order.
    if (o.mode == RunMode::Frames && o.outDir.empty())
        return fail("--frames needs --out DIR");
    if (!o.outDir.empty() && o.mode != RunMode::Frames)
        return fail("--out is only used with --frames");
    if (atGiven && o.mode != RunMode::Snapshot)
        return fail("--at is only used with --snapshot");
    if (sizeGiven && o.mode != RunMode::Snapshot && o.mode != RunMode::Frames &&
        o.mode != RunMode::Window)
        return fail("--size is only used with --snapshot, --frames or --window");
    r.ok = true;
    return r;
}

std::string UsageText() {
    std::string t =
        "Usage: tinselgrove [MODE] [OPTIONS]\n"
        "A sleigh team flies over a snowy night-time city.\n"
        "\n"
        "Modes (default: full screen on every display; any key, click or mouse motion ends it):\n"
        "  --window [WxH]        one resizable window (Escape, q or closing it ends it)\n"
        "  --preview             the small preview view: no sound, music or banners\n"
        "  --root                XScreenSaver: draw into $XSCREENSAVER_WINDOW, else the root "
        "window\n"
        "  --window-id ID        XScreenSaver: draw into the X window ID (0x... or decimal)\n"
        "  --snapshot FILE.png   headless: render with no display and write one picture\n"
        "      --at SECONDS      scene time of the picture (default 10)\n"
        "  --frames N --out DIR  headless: write N pictures DIR/frame-00000.png ...\n"
        "      --size WxH        picture size (default 640x480); --seed N repeats a run\n"
        "  --config              the configuration dialog\n"
        "\n"
        "Options for this run only (the stored preferences stay untouched):\n";
    // One entry per table option: booleans also show their --no- form, choices their first two
    // values, and numbers their low..high range.
    for (const HostOption& o : kHostOptions) {
        std::string f = "  --" + std::string(o.flag);
        if (o.type == OptionType::Bool)
            f += ", --no-" + std::string(o.flag);
        else if (o.type == OptionType::Choice)
            f += " " + std::string(o.choices[0]) + "|" + o.choices[1];
        else
            f += " " + std::to_string(o.low) + ".." + std::to_string(o.high);
        // Help text starts at column 36; a flag text that is 36 characters or longer puts the help
        // on its own line, indented to that column.
        if (f.size() < 36)
            f.resize(36, ' ');
        else
            f += "\n" + std::string(36, ' ');
        t += f + o.help + "\n";
    }
    t += "\n"
         "Other options:\n"
         "  --data DIR            resource folder (else $TINSELGROVE_DATA, the build tree's data,\n"
         "                        or the installed share folder)\n"
         "  --fps                 draw the frame rate and CPU load in the bottom-left corner\n"
         "  --seed N              seed the random choices (a headless run repeats exactly)\n"
         "  --delay USEC          pause after each frame, as XScreenSaver's hacks do (the frame\n"
         "                        rate stays at most --max-fps)\n"
         "  --display NAME        the X display to use\n"
         "  --help, --version\n"
         "  --geometry WxH        a window of this size (as with the XScreenSaver hacks)\n"
         "Single-dash spellings (-root, -window-id, -fps) are accepted as well, and so are\n"
         "the options every XScreenSaver hack takes (-no-fps, -install, -visual V, -mono,\n"
         "-pair); those that do not apply are ignored.\n";
    return t;
}
