// The program on a virtual X server (Xvfb, started here: CI has no display): full screen,
// windowed, and as an XScreenSaver hack in a window made by another X client.  Each run must
// show the scene (read back from the server) and end within a second of SIGTERM.
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros (None, Bool) would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XTest.h>
#include <X11/extensions/Xrandr.h>
#include <X11/keysym.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <dirent.h>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace tgtest;

namespace {

bool HaveBakedData() {
    struct stat st {};
    return stat(TG_BAKED_DATA_DIR "/c.qpk", &st) == 0;
}

// One Xvfb for the whole suite, on a display number it picks itself.
class Xvfb {
  public:
    static Xvfb& Get() {
        static Xvfb x(true);
        return x;
    }
    // A server without the GLX extension, as some remote and virtual displays are.
    static Xvfb& WithoutGlx() {
        static Xvfb x(false);
        return x;
    }
    bool ok() const { return !name_.empty(); }
    const std::string& name() const { return name_; }
    ~Xvfb() { Stop(); }

  private:
    // Tests run in parallel, each with its own server: pick a display number from the process
    // id, and make sure the server that answers is ours (still running), else try another.
    // -noreset: a server resetting after its last client left refuses the next connection.
    explicit Xvfb(bool glx) : glx_(glx) {
        for (int attempt = 0; attempt < 8 && name_.empty(); ++attempt) {
            const int number = 200 + (getpid() * 7 + attempt * 13 + (glx ? 0 : 350)) % 700;
            Start(number);
            usleep(100000);
            for (int wait = 0; wait < 50 && Alive(); ++wait) {
                if (Display* d = XOpenDisplay((":" + std::to_string(number)).c_str())) {
                    XCloseDisplay(d);
                    if (Alive()) {
                        name_ = ":" + std::to_string(number);
                        return;
                    }
                }
                usleep(100000);
            }
            Stop();
        }
    }
    bool Alive() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Start(int number) {
        if (access("/usr/bin/Xvfb", X_OK) != 0)
            return;
        pid_ = fork();
        if (pid_ == 0) {
            const int devnull = open("/dev/null", O_WRONLY);
            dup2(devnull, 2);
            const std::string name = ":" + std::to_string(number);
            if (glx_)
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24",
                      "-nolisten", "tcp", "-noreset", static_cast<char*>(nullptr));
            else
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "640x480x24",
                      "-nolisten", "tcp", "-noreset", "-extension", "GLX",
                      static_cast<char*>(nullptr));
            _exit(127);
        }
    }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    bool glx_ = true;
    pid_t pid_ = -1;
    std::string name_;
};

// Each way of the full-screen program's fade (to black, back).
constexpr double kFadeSeconds = 0.5;

struct DisplayCloser {
    void operator()(Display* d) const { XCloseDisplay(d); }
};

class X11Test : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_TRUE(server->ok()) << "Xvfb did not start";
        dpy.reset(XOpenDisplay(server->name().c_str()));
        ASSERT_TRUE(dpy) << "cannot connect to " << server->name();
        // The program's windows come and go while the test reads them: a request on a window
        // that has just been unmapped or destroyed must fail that request, not end the test.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    std::vector<std::string> Env() const {
        return {"DISPLAY=" + server->name(), "XDG_CONFIG_HOME=" + dir.File("config"),
                "ALSOFT_DRIVERS=null", "SDL_AUDIODRIVER=dummy"};
    }
    std::unique_ptr<Child> Start(std::vector<std::string> args,
                                 std::vector<std::string> extraEnv = {}) {
        args.insert(args.begin(), TG_PROGRAM);
        args.push_back("--data");
        args.push_back(TG_BAKED_DATA_DIR);
        std::vector<std::string> env = Env();
        env.insert(env.end(), extraEnv.begin(), extraEnv.end());
        return std::make_unique<Child>(args, env, dir.path());
    }
    // Reads the window's pixels back from the server (at most its top-left maxW x maxH).
    RgbImage Grab(Window w, int maxW = 1 << 16, int maxH = 1 << 16) {
        XWindowAttributes wa{};
        RgbImage img;
        if (!XGetWindowAttributes(dpy.get(), w, &wa) || wa.map_state != IsViewable)
            return img; // not on screen (yet, or any more): nothing to read
        wa.width = std::min(wa.width, maxW);
        wa.height = std::min(wa.height, maxH);
        XImage* x = XGetImage(dpy.get(), w, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
        if (!x)
            return img;
        img.width = wa.width;
        img.height = wa.height;
        for (int y = 0; y < wa.height; ++y)
            for (int i = 0; i < wa.width; ++i) {
                const unsigned long p = XGetPixel(x, i, y);
                img.rgb.push_back((p >> 16) & 0xff);
                img.rgb.push_back((p >> 8) & 0xff);
                img.rgb.push_back(p & 0xff);
            }
        XDestroyImage(x);
        return img;
    }
    // Waits until the window shows more than `colours` distinct colours (the scene drawn).
    bool WaitForScene(Window w, size_t colours, double seconds, RgbImage& img) {
        const double end = Now() + seconds;
        do {
            img = Grab(w);
            if (img.DistinctColours() > colours)
                return true;
            usleep(100000);
        } while (Now() < end);
        return false;
    }
    // The top-level window named `name`, waiting for it to appear.
    Window FindWindow(const char* name, double seconds) {
        const double end = Now() + seconds;
        do {
            Window root = DefaultRootWindow(dpy.get()), parent, *children = nullptr;
            unsigned n = 0;
            Window found = 0;
            if (XQueryTree(dpy.get(), root, &root, &parent, &children, &n)) {
                for (unsigned i = 0; i < n && !found; ++i) {
                    char* wname = nullptr;
                    if (XFetchName(dpy.get(), children[i], &wname) && wname) {
                        if (std::string(wname) == name)
                            found = children[i];
                        XFree(wname);
                    }
                }
                XFree(children);
            }
            if (found)
                return found;
            usleep(50000);
        } while (Now() < end);
        return 0;
    }
    Window MakeClientWindow(int w, int h, int x = 10, int y = 10) {
        // Red background: any pixel that is not red was drawn by the hack.
        Window win = XCreateSimpleWindow(dpy.get(), DefaultRootWindow(dpy.get()), x, y, w, h, 0, 0,
                                         0xff0000);
        XMapWindow(dpy.get(), win);
        XSync(dpy.get(), False);
        return win;
    }
    // SIGTERM, then the time until the process has gone (seconds); its status must be 0.
    double TerminateAndTime(Child& c) {
        const double start = Now();
        c.Signal(SIGTERM);
        EXPECT_TRUE(c.Wait(5.0));
        const double took = Now() - start;
        // Cleaned up, then ended by the signal itself, as XScreenSaver expects of a hack.
        EXPECT_EQ(c.status(), 128 + SIGTERM) << c.Stderr();
        return took;
    }
    size_t SceneColours() const { return HaveBakedData() ? 50 : 0; }

    Xvfb* server = &Xvfb::Get();
    TempDir dir;
    std::unique_ptr<Display, DisplayCloser> dpy;
};

// The same on an X server without GLX: the views draw through EGL.
class X11NoGlxTest : public X11Test {
  protected:
    void SetUp() override {
        server = &Xvfb::WithoutGlx();
        X11Test::SetUp();
    }
};

TEST_F(X11NoGlxTest, TheServerHasNoGlx) {
    int opcode = 0, event = 0, error = 0;
    EXPECT_FALSE(XQueryExtension(dpy.get(), "GLX", &opcode, &event, &error));
}

TEST_F(X11NoGlxTest, HackAndWindowDrawThroughEgl) {
    const Window win = MakeClientWindow(640, 480, 0, 0);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", win);
    auto hack = Start({"--root", "--window-id", id});
    RgbImage img;
    EXPECT_TRUE(WaitForScene(win, std::max<size_t>(SceneColours(), 1), 15.0, img))
        << hack->Stderr();
    EXPECT_LT(TerminateAndTime(*hack), 1.0);
    XDestroyWindow(dpy.get(), win);

    auto window = Start({"--window", "320x240"});
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << window->Stderr();
    EXPECT_TRUE(WaitForScene(w, SceneColours(), 15.0, img)) << window->Stderr();
    EXPECT_LT(TerminateAndTime(*window), 1.0);
}

TEST_F(X11Test, ThePreviewPanesCommandDrawsIntoASmallWindowAndLeavesTheKeyFileAlone) {
    // The key file of --config says fog, no snow, carols and sound on, main display only.
    const std::string keyFile = dir.File("config/tinselgrove/wqGlimmerbaySS.ini");
    mkdir(dir.File("config").c_str(), 0700);
    mkdir(dir.File("config/tinselgrove").c_str(), 0700);
    {
        std::FILE* f = std::fopen(keyFile.c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs("[wqGlimmerbaySS]\nversion=1.0\nMainMonitorOnly=true\nNumSnow=3000\n"
                   "TrailLength=20\nBGType=0\nSelectedTune=58\nPlayMusic=true\n"
                   "WantSound=true\nWantSnow=false\nWantTrail=true\n",
                   f);
        std::fclose(f);
    }
    const auto before = ReadBytes(keyFile);
    struct stat s1 {};
    stat(keyFile.c_str(), &s1);
    // xscreensaver-settings' pane, away from the centre of the only monitor.
    const Window win = MakeClientWindow(200, 150, 420, 300);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", win);
    // A fixed seed: the first view then always has sky at the top (with the wall clock's seed,
    // a few starting views put a building there).
    auto c = Start({"--root", "--window-id", id, "--main-display-only", "--seed", "1"});
    RgbImage img;
    // Drawn although "main display only" is asked for and the pane is off the main output: a
    // preview is always shown.
    EXPECT_TRUE(WaitForScene(win, std::max<size_t>(SceneColours(), 1), 10.0, img)) << c->Stderr();
    if (HaveBakedData()) {
        // The night sky of the hack's defaults, not the stored fog: blue above grey.
        const unsigned char* top = &img.rgb[(static_cast<size_t>(2) * 200 + 100) * 3];
        EXPECT_GT(top[2], top[0] + 10) << "night sky expected at the top";
    }
    EXPECT_LT(TerminateAndTime(*c), 1.0);
    XDestroyWindow(dpy.get(), win);
    struct stat s2 {};
    stat(keyFile.c_str(), &s2);
    EXPECT_EQ(ReadBytes(keyFile), before);
    EXPECT_EQ(s1.st_mtim.tv_nsec, s2.st_mtim.tv_nsec);
    EXPECT_EQ(s1.st_ino, s2.st_ino);
}

TEST_F(X11Test, ARootRunOnAFreshAccountWritesNoKeyFile) {
    const Window win = MakeClientWindow(640, 480, 0, 0);
    auto c = Start({"--root"}, {"XSCREENSAVER_WINDOW=" + std::to_string(win)});
    RgbImage img;
    EXPECT_TRUE(WaitForScene(win, std::max<size_t>(SceneColours(), 1), 10.0, img)) << c->Stderr();
    EXPECT_LT(TerminateAndTime(*c), 1.0);
    struct stat st {};
    EXPECT_NE(stat(dir.File("config").c_str(), &st), 0) << "nothing under XDG_CONFIG_HOME";
    XDestroyWindow(dpy.get(), win);
}

TEST_F(X11Test, AMissingDataFolderIsNamedFirstAndNoWindowStays) {
    for (const char* mode : {"--window", "--root"}) {
        std::vector<std::string> args = {TG_PROGRAM, mode, "--data", "/nonexistent/tg-data"};
        std::string err;
        std::vector<std::string> env = Env();
        env.push_back("XSCREENSAVER_WINDOW=" + std::to_string(DefaultRootWindow(dpy.get())));
        EXPECT_EQ(RunProgram(args, env, dir.path(), &err, 10.0), 1) << mode;
        EXPECT_EQ(err.find("tinselgrove: the data folder /nonexistent/tg-data/"), 0u) << err;
        EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), 1) << err;
    }
}

TEST_F(X11Test, AWindowWhoseSceneCannotBeSetUpEndsAsAFailure) {
    const std::string empty = dir.File("empty-data");
    mkdir(empty.c_str(), 0755);
    std::string err;
    EXPECT_EQ(RunProgram({TG_PROGRAM, "--window", "160x120", "--data", empty}, Env(), dir.path(),
                         &err, 20.0),
              1);
    EXPECT_NE(err.find("quillon.trinketry"), std::string::npos) << err;
}

TEST_F(X11Test, WithoutSoundOutputEachProblemIsOneLineAndTheLibrariesAreQuiet) {
    // The sound libraries as a user's desktop has them (no null driver), no sound server.
    const std::string runtime = dir.File("runtime");
    mkdir(runtime.c_str(), 0700);
    Child c({TG_PROGRAM, "--window", "160x120", "--data", TG_BAKED_DATA_DIR, "--sound", "--music",
             "--tune", "11"},
            {"DISPLAY=" + server->name(), "XDG_CONFIG_HOME=" + dir.File("config"),
             "XDG_RUNTIME_DIR=" + runtime, "PULSE_SERVER=", "ALSOFT_DRIVERS=", "ALSOFT_LOGLEVEL="},
            dir.path());
    ASSERT_NE(FindWindow("Tinselgrove", 10.0), 0u) << c.Stderr();
    usleep(1500000); // sound and music start with the first frames
    c.Signal(SIGTERM);
    ASSERT_TRUE(c.Wait(5.0));
    const std::string err = c.Stderr();
    EXPECT_EQ(err.find("ALSA lib"), std::string::npos) << err;
    EXPECT_EQ(err.find("AL lib"), std::string::npos) << err;
    struct stat st {};
    if (stat("/dev/snd", &st) != 0) {
        EXPECT_EQ(err.find("no sound card"), err.rfind("no sound card")) << "once: " << err;
        EXPECT_NE(err.find("no sound card"), std::string::npos) << err;
    }
    // Tune 11's file is not shipped: named, with the folder it belongs in.
    EXPECT_NE(err.find("CHESTNUT.MID into " TG_BAKED_DATA_DIR), std::string::npos) << err;
    EXPECT_EQ(std::count(err.begin(), err.end(), '\n'), stat("/dev/snd", &st) != 0 ? 2 : 1) << err;
}

TEST(NoDisplay, AWindowIsRefusedWithCannotOpenDisplay) {
    TempDir dir;
    for (const std::vector<std::string>& env :
         {std::vector<std::string>{"DISPLAY=", "WAYLAND_DISPLAY="},
          std::vector<std::string>{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=offscreen"},
          std::vector<std::string>{"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER=dummy"}}) {
        std::string err;
        EXPECT_EQ(RunProgram({TG_PROGRAM, "--window", "--data", TG_BAKED_DATA_DIR}, env, dir.path(),
                             &err, 10.0),
                  1)
            << env.back();
        EXPECT_NE(err.find("cannot open display"), std::string::npos) << err;
        EXPECT_EQ(err.find("XDG_RUNTIME_DIR"), std::string::npos) << err;
    }
}

TEST_F(X11Test, WindowedShowsTheSceneAndEndsPromptlyOnSigterm) {
    auto c = Start({"--window", "320x240"});
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << c->Stderr();
    RgbImage img;
    EXPECT_TRUE(WaitForScene(w, SceneColours(), 10.0, img)) << c->Stderr();
    if (!HaveBakedData()) {
        ASSERT_FALSE(img.rgb.empty());
        EXPECT_NEAR(img.rgb[0], 26, 1); // the cleared screen
    }
    EXPECT_LT(TerminateAndTime(*c), 1.0);
}

// Processes whose environment holds `marker` (a variable only one test sets) and whose name
// starts with "dbus-": what a session-bus autolaunch started on behalf of that test's child.
std::vector<pid_t> BusProcessesMarked(const std::string& marker) {
    std::vector<pid_t> found;
    DIR* proc = opendir("/proc");
    if (!proc)
        return found;
    while (const dirent* e = readdir(proc)) {
        const pid_t pid = static_cast<pid_t>(std::atoi(e->d_name));
        if (pid <= 0)
            continue;
        const std::string base = std::string("/proc/") + e->d_name;
        const std::string name = ReadText(base + "/comm");
        const std::vector<unsigned char> env = ReadBytes(base + "/environ");
        const std::string text(env.begin(), env.end());
        if (name.rfind("dbus-", 0) == 0 && text.find(marker) != std::string::npos)
            found.push_back(pid);
    }
    closedir(proc);
    return found;
}

TEST_F(X11Test, AWindowInASessionWithoutABusLaunchesNoBusDaemon) {
    mkdir(dir.File("runtime").c_str(), 0700); // a runtime folder with no bus socket
    const std::string marker = "TG_BUS_MARKER=" + std::to_string(getpid()) + "-no-bus";
    const std::vector<std::string> noBus = {"DBUS_SESSION_BUS_ADDRESS",
                                            "XDG_RUNTIME_DIR=" + dir.File("runtime"), marker};
    auto c = Start({"--window", "160x120"}, noBus);
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << c->Stderr();
    RgbImage img;
    EXPECT_TRUE(WaitForScene(w, SceneColours(), 10.0, img)) << c->Stderr();
    EXPECT_TRUE(BusProcessesMarked(marker).empty());
    TerminateAndTime(*c);
    const std::vector<pid_t> strays = BusProcessesMarked(marker);
    EXPECT_TRUE(strays.empty());
    for (pid_t pid : strays)
        kill(pid, SIGTERM);

    // The same environment does autolaunch a bus for a plain D-Bus client: the check above
    // can see one.
    std::vector<std::string> env = Env();
    env.insert(env.end(), noBus.begin(), noBus.end());
    RunProgram({"/usr/bin/dbus-send", "--session", "--dest=org.freedesktop.DBus",
                "/org/freedesktop/DBus", "org.freedesktop.DBus.GetId"},
               env, dir.path(), nullptr, 10);
    const std::vector<pid_t> launched = BusProcessesMarked(marker);
    EXPECT_FALSE(launched.empty()) << "dbus-send autolaunched no bus here";
    for (pid_t pid : launched)
        kill(pid, SIGTERM);
}

// The dialog is a program of its own: --config becomes it (with the resource folder it found),
// and the screensaver itself never maps GTK.
TEST_F(X11Test, ConfigRunsTheDialogProgramAndAWindowMapsNoGtk) {
    auto dialog = Start({"--config"});
    EXPECT_NE(FindWindow("Tinselgrove Settings", 10.0), 0u) << dialog->Stderr();
    const std::string proc = "/proc/" + std::to_string(dialog->pid());
    char exe[4096] = {};
    ASSERT_GT(readlink((proc + "/exe").c_str(), exe, sizeof exe - 1), 0);
    EXPECT_EQ(std::string(exe).substr(std::string(exe).rfind('/') + 1), "tinselgrove-config");
    std::vector<unsigned char> cmd = ReadBytes(proc + "/cmdline");
    std::replace(cmd.begin(), cmd.end(), '\0', ' ');
    EXPECT_NE(std::string(cmd.begin(), cmd.end()).find("--data " TG_BAKED_DATA_DIR),
              std::string::npos);
    dialog->Signal(SIGTERM);
    EXPECT_TRUE(dialog->Wait(5.0));

    auto c = Start({"--window", "160x120"});
    ASSERT_NE(FindWindow("Tinselgrove", 10.0), 0u) << c->Stderr();
    const std::string maps = ReadText("/proc/" + std::to_string(c->pid()) + "/maps");
    EXPECT_NE(maps.find("libSDL2"), std::string::npos);
    EXPECT_EQ(maps.find("libgtk-3"), std::string::npos);
    EXPECT_EQ(maps.find("libgdk-3"), std::string::npos);
    TerminateAndTime(*c);
}

TEST_F(X11Test, AResizedWindowIsFilledAtItsNewSize) {
    auto c = Start({"--window", "200x150"});
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << c->Stderr();
    RgbImage img;
    ASSERT_TRUE(WaitForScene(w, 1, 10.0, img)) << c->Stderr();
    XResizeWindow(dpy.get(), w, 400, 300);
    XSync(dpy.get(), False);
    // The corner that did not exist before shows the night sky: the viewport and projection
    // follow the new size (outside the old viewport only the clear colour would show).
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data: no sky to look for";
    const double end = Now() + 5.0;
    bool filled = false;
    while (!filled && Now() < end) {
        usleep(100000);
        img = Grab(w);
        if (img.width != 400 || img.height != 300)
            continue;
        const unsigned char* topRight = &img.rgb[(static_cast<size_t>(2) * 400 + 397) * 3];
        const bool clearGrey = std::abs(topRight[0] - 26) < 3 && std::abs(topRight[2] - 26) < 3;
        filled = !clearGrey && topRight[2] > topRight[0]; // blue night sky
    }
    EXPECT_TRUE(filled);
    EXPECT_TRUE(c->Running());
    EXPECT_LT(TerminateAndTime(*c), 1.0);
}

TEST_F(X11Test, WindowIdOfAnotherClientsWindowShowsTheSceneAndEndsOnSigterm) {
    const Window win = MakeClientWindow(300, 200);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", win);
    auto c = Start({"-window-id", id, "-fps", "-delay", "20000"});
    RgbImage img;
    EXPECT_TRUE(WaitForScene(win, std::max<size_t>(SceneColours(), 1), 10.0, img)) << c->Stderr();
    EXPECT_EQ(img.width, 300);
    EXPECT_LT(TerminateAndTime(*c), 1.0);
    XDestroyWindow(dpy.get(), win);
}

TEST_F(X11Test, RootTakesXScreenSaverWindowWithEveryNonDefaultOption) {
    // XScreenSaver's window covers the monitor; the program is told about it in decimal.
    const Window win = MakeClientWindow(640, 480, 0, 0);
    // XScreenSaver's command line when every setting differs from its default.
    auto c = Start({"--root", "--background", "fog", "--no-snow", "--snow-count", "100000",
                    "--no-trail", "--trail-length", "1000", "--no-sound", "--music", "--tune", "13",
                    "--main-display-only", "--fps"},
                   {"XSCREENSAVER_WINDOW=" + std::to_string(win)});
    RgbImage img;
    EXPECT_TRUE(WaitForScene(win, std::max<size_t>(SceneColours(), 1), 10.0, img)) << c->Stderr();
    EXPECT_LT(TerminateAndTime(*c), 1.0);
    XDestroyWindow(dpy.get(), win);
}

TEST_F(X11Test, MainDisplayOnlyLeavesAWindowOffThePrimaryOutputBlack) {
    // A monitor-sized window away from the centre of the primary output: another monitor's
    // copy (a smaller one would be a preview pane).  Its visible corner is read.
    const Window win = MakeClientWindow(640, 480, 330, 250);
    char id[32];
    std::snprintf(id, sizeof id, "0x%lx", win);
    auto c = Start({"--window-id", id, "--main-display-only"});
    RgbImage img;
    const double end = Now() + 10.0;
    do { // wait until the hack has drawn over the red background
        img = Grab(win, 300, 220);
        usleep(100000);
    } while (Now() < end && !img.rgb.empty() && img.rgb[0] == 0xff);
    EXPECT_EQ(img.DistinctColours(), 1u);
    ASSERT_FALSE(img.rgb.empty());
    EXPECT_EQ(img.rgb[0] + img.rgb[1] + img.rgb[2], 0) << "black, not the scene";
    EXPECT_TRUE(c->Running());
    EXPECT_LT(TerminateAndTime(*c), 1.0);
    XDestroyWindow(dpy.get(), win);
}

TEST_F(X11Test, TheHackEndsWhenItsWindowIsDestroyed) {
    const Window win = MakeClientWindow(160, 120);
    char id[32];
    std::snprintf(id, sizeof id, "%lu", win);
    auto c = Start({"--window-id", id});
    RgbImage img;
    WaitForScene(win, 1, 10.0, img);
    XDestroyWindow(dpy.get(), win);
    XSync(dpy.get(), False);
    EXPECT_TRUE(c->Wait(2.0));
    EXPECT_EQ(c->status(), 0) << c->Stderr();
}

TEST_F(X11Test, AMissingWindowIdIsAClearError) {
    auto c = Start({"--window-id", "0x7fffff0"});
    ASSERT_TRUE(c->Wait(10.0));
    EXPECT_EQ(c->status(), 1);
    EXPECT_NE(c->Stderr().find("no X window"), std::string::npos) << c->Stderr();
}

TEST_F(X11Test, FullScreenCoversTheDisplayAndEndsOnMouseMotion) {
    const Window root = DefaultRootWindow(dpy.get());
    XWarpPointer(dpy.get(), None, root, 0, 0, 0, 0, 300, 200); // where the pointer rests
    XSync(dpy.get(), False);
    auto c = Start({});
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << c->Stderr();
    RgbImage img;
    EXPECT_TRUE(WaitForScene(w, SceneColours(), 10.0, img)) << c->Stderr();
    EXPECT_EQ(img.width, 640);
    EXPECT_EQ(img.height, 480);
    // A small jitter does not end it; moving the mouse does.
    XWarpPointer(dpy.get(), None, root, 0, 0, 0, 0, 302, 201);
    XSync(dpy.get(), False);
    usleep(300000);
    EXPECT_TRUE(c->Running());
    XWarpPointer(dpy.get(), None, root, 0, 0, 0, 0, 400, 300);
    XSync(dpy.get(), False);
    EXPECT_TRUE(c->Wait(1.0 + 2 * kFadeSeconds)) << "ends after fading to black and back";
    EXPECT_EQ(c->status(), 0) << c->Stderr();
}

// Real input through the XTEST extension, as a user's keyboard and mouse would send it.
void PressKey(Display* d, KeySym sym) {
    const KeyCode code = XKeysymToKeycode(d, sym);
    XTestFakeKeyEvent(d, code, True, 0);
    XTestFakeKeyEvent(d, code, False, 0);
    XSync(d, False);
}
void Click(Display* d) {
    XTestFakeButtonEvent(d, 1, True, 0);
    XTestFakeButtonEvent(d, 1, False, 0);
    XSync(d, False);
}

TEST_F(X11Test, FullScreenEndsOnAKeyAndOnAClickLeavingTheStoreAlone) {
    for (int input = 0; input < 2; ++input) {
        auto c = Start({"--no-snow"}); // an override that must not reach the store
        const Window w = FindWindow("Tinselgrove", 10.0);
        ASSERT_NE(w, 0u) << c->Stderr();
        RgbImage img;
        WaitForScene(w, SceneColours(), 10.0, img);
        const auto store = ReadBytes(dir.File("config/tinselgrove/wqGlimmerbaySS.ini"));
        ASSERT_FALSE(store.empty());
        if (input == 0)
            PressKey(dpy.get(), XK_space);
        else
            Click(dpy.get());
        EXPECT_TRUE(c->Wait(1.0 + 2 * kFadeSeconds)) << (input == 0 ? "key" : "click");
        EXPECT_EQ(c->status(), 0) << c->Stderr();
        EXPECT_EQ(ReadBytes(dir.File("config/tinselgrove/wqGlimmerbaySS.ini")), store);
    }
}

TEST_F(X11Test, AWindowIgnoresMotionAndClicksAndEndsOnEscape) {
    auto c = Start({"--window", "320x240"});
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << c->Stderr();
    RgbImage img;
    WaitForScene(w, SceneColours(), 10.0, img);
    XWarpPointer(dpy.get(), None, w, 0, 0, 0, 0, 20, 20);
    XWarpPointer(dpy.get(), None, w, 0, 0, 0, 0, 200, 150);
    Click(dpy.get());
    usleep(300000);
    EXPECT_TRUE(c->Running());
    XSetInputFocus(dpy.get(), w, RevertToParent, CurrentTime);
    PressKey(dpy.get(), XK_Escape);
    EXPECT_TRUE(c->Wait(1.0));
    EXPECT_EQ(c->status(), 0) << c->Stderr();
}

// The display's colour ramps (every CRTC's red, green and blue, one after the other).
std::vector<unsigned short> Ramps(Display* d) {
    std::vector<unsigned short> all;
    XRRScreenResources* r = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    for (int i = 0; r && i < r->ncrtc; ++i) {
        XRRCrtcGamma* g = XRRGetCrtcGamma(d, r->crtcs[i]);
        if (!g)
            continue;
        for (unsigned short* ramp : {g->red, g->green, g->blue})
            all.insert(all.end(), ramp, ramp + g->size);
        XRRFreeGamma(g);
    }
    if (r)
        XRRFreeScreenResources(r);
    return all;
}

// Sets straight ramps (Xvfb starts with all zeros, which no fade would change).
void SetStraightRamps(Display* d) {
    XRRScreenResources* r = XRRGetScreenResourcesCurrent(d, DefaultRootWindow(d));
    ASSERT_NE(r, nullptr);
    ASSERT_GT(r->ncrtc, 0);
    for (int i = 0; i < r->ncrtc; ++i) {
        const int size = XRRGetCrtcGammaSize(d, r->crtcs[i]);
        ASSERT_GT(size, 1);
        XRRCrtcGamma* g = XRRAllocGamma(size);
        for (int k = 0; k < size; ++k)
            g->red[k] = g->green[k] = g->blue[k] =
                static_cast<unsigned short>(65535.0 * k / (size - 1) + 0.5);
        XRRSetCrtcGamma(d, r->crtcs[i], g);
        XRRFreeGamma(g);
    }
    XRRFreeScreenResources(r);
    XSync(d, False);
}

// The brightest entry of the ramps as a share of full brightness.
double Brightness(const std::vector<unsigned short>& ramps) {
    return ramps.empty() ? 0.0 : *std::max_element(ramps.begin(), ramps.end()) / 65535.0;
}

// Samples the brightness until `done` holds or `seconds` pass; the lowest seen.
template <class Done> double LowestUntil(Display* d, double seconds, Done done) {
    double lowest = 1.0;
    const double end = Now() + seconds;
    do {
        lowest = std::min(lowest, Brightness(Ramps(d)));
        if (done())
            break;
        usleep(10000);
    } while (Now() < end);
    return lowest;
}

TEST_F(X11Test, FullScreenFadesToBlackAndBackWhenItStartsAndWhenItEnds) {
    Display* d = dpy.get();
    SetStraightRamps(d);
    const std::vector<unsigned short> straight = Ramps(d);
    const Window root = DefaultRootWindow(d);
    XWarpPointer(d, None, root, 0, 0, 0, 0, 300, 200);
    XSync(d, False);
    auto c = Start({"--no-sound"});
    // To black before the screens are taken, back up once the scene shows.
    RgbImage img;
    Window w = 0;
    const double lowest = LowestUntil(d, 20.0, [&] {
        if (!w)
            w = FindWindow("Tinselgrove", 0.0);
        return w && Ramps(d) == straight && Grab(w).DistinctColours() > SceneColours();
    });
    ASSERT_NE(w, 0u) << c->Stderr();
    EXPECT_LT(lowest, 0.05) << "the display did not go dark";
    EXPECT_EQ(Ramps(d), straight) << "the scene is not shown at full brightness";
    EXPECT_TRUE(WaitForScene(w, SceneColours(), 10.0, img)) << c->Stderr();
    usleep(300000);
    EXPECT_EQ(Ramps(d), straight);

    // Moving the mouse ends it: to black, then the desktop comes back as it was.
    XWarpPointer(d, None, root, 0, 0, 0, 0, 400, 300);
    XSync(d, False);
    const double start = Now();
    const double lowestAtEnd = LowestUntil(d, 10.0, [&] { return !c->Running(); });
    const double took = Now() - start;
    EXPECT_EQ(c->status(), 0) << c->Stderr();
    EXPECT_LT(lowestAtEnd, 0.05) << "the end did not go dark";
    EXPECT_GT(took, 2 * kFadeSeconds * 0.8);
    EXPECT_LT(took, 1.0 + 2 * kFadeSeconds);
    EXPECT_EQ(Ramps(d), straight) << "the ramps did not come back exactly";
}

// SIGTERM asks for a prompt end: the ramps go straight back to what they were.
TEST_F(X11Test, FullScreenEndedBySigtermPutsTheRampsBackAtOnce) {
    Display* d = dpy.get();
    SetStraightRamps(d);
    const std::vector<unsigned short> straight = Ramps(d);
    auto c = Start({"--no-sound"});
    const Window w = FindWindow("Tinselgrove", 10.0);
    ASSERT_NE(w, 0u) << c->Stderr();
    EXPECT_LT(TerminateAndTime(*c), 1.0);
    EXPECT_EQ(Ramps(d), straight);
}

TEST_F(X11Test, AWindowAndThePreviewLeaveTheRampsAlone) {
    Display* d = dpy.get();
    SetStraightRamps(d);
    const std::vector<unsigned short> straight = Ramps(d);
    const std::vector<std::string> modes[] = {{"--window", "320x240"}, {"--preview"}};
    for (const std::vector<std::string>& mode : modes) {
        SCOPED_TRACE(mode[0]);
        const bool preview = mode[0] == "--preview";
        auto c = Start(mode);
        Window w = 0;
        const double lowest = LowestUntil(d, 20.0, [&] {
            if (!w)
                w = FindWindow(preview ? "Tinselgrove preview" : "Tinselgrove", 0.0);
            return w && Grab(w).DistinctColours() > SceneColours();
        });
        ASSERT_NE(w, 0u) << c->Stderr();
        EXPECT_EQ(lowest, 1.0);
        TerminateAndTime(*c);
        EXPECT_EQ(Ramps(d), straight);
    }
}

TEST_F(X11Test, FullScreenEndsOnSigint) {
    auto c = Start({"--no-sound"});
    ASSERT_NE(FindWindow("Tinselgrove", 10.0), 0u) << c->Stderr();
    const double start = Now();
    c->Signal(SIGINT);
    EXPECT_TRUE(c->Wait(5.0));
    EXPECT_LT(Now() - start, 1.0);
    EXPECT_EQ(c->status(), 128 + SIGINT);
}

} // namespace
