// The installed hack under the real XScreenSaver daemon, as a new user meets it: a fresh
// account (the daemon refuses root, so the test makes an unprivileged user when it runs as
// root), Xvfb with a window manager, the README's registration steps run as written, then the
// daemon blanks the screen with the hack.  The hack must draw, end as XScreenSaver expects on
// SIGTERM, and leave the user's key file byte for byte as it was.
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

// After gtest: Xlib's macros would clash with its names.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <functional>
#include <memory>
#include <pwd.h>
#include <sstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

using namespace tgtest;

namespace {

// The README's indented command block that holds `marker`, as the shell would read it.
std::string ReadmeBlock(const std::string& marker) {
    std::istringstream in(ReadText(TG_SOURCE_DIR "/README.md"));
    std::vector<std::string> lines;
    for (std::string l; std::getline(in, l);)
        lines.push_back(l);
    for (size_t i = 0; i < lines.size(); ++i) {
        if (lines[i].rfind("    ", 0) != 0 || lines[i].find(marker) == std::string::npos)
            continue;
        size_t first = i, last = i;
        while (first > 0 && lines[first - 1].rfind("    ", 0) == 0)
            --first;
        while (last + 1 < lines.size() && lines[last + 1].rfind("    ", 0) == 0)
            ++last;
        std::string block;
        for (size_t k = first; k <= last; ++k)
            block += lines[k].substr(4) + "\n";
        return block;
    }
    return "";
}

// Xvfb with access for every local user.  Tests run in parallel, each with its own server: the
// display number comes from the process id, and the server that answers must be ours (still
// running), else another number is tried.
class Server {
  public:
    Server() {
        for (int attempt = 0; attempt < 8 && name_.empty(); ++attempt) {
            const int number = 200 + (getpid() * 11 + attempt * 17 + 123) % 700;
            const std::string name = ":" + std::to_string(number);
            pid_ = fork();
            if (pid_ == 0) {
                const int devnull = open("/dev/null", O_WRONLY);
                dup2(devnull, 2);
                execl("/usr/bin/Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1024x768x24",
                      "-nolisten", "tcp", "-noreset", "-ac", static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int wait = 0; wait < 50 && Alive() && name_.empty(); ++wait) {
                usleep(100000);
                if (Display* d = XOpenDisplay(name.c_str())) {
                    XCloseDisplay(d);
                    if (Alive())
                        name_ = name;
                }
            }
            if (name_.empty())
                Stop();
        }
    }
    ~Server() { Stop(); }
    const std::string& name() const { return name_; }

  private:
    bool Alive() { return pid_ > 0 && waitpid(pid_, nullptr, WNOHANG) == 0; }
    void Stop() {
        if (pid_ > 0) {
            kill(pid_, SIGTERM);
            waitpid(pid_, nullptr, 0);
            pid_ = -1;
        }
    }
    pid_t pid_ = -1;
    std::string name_;
};

size_t DistinctColours(Display* d, Window w) {
    XWindowAttributes wa{};
    if (!XGetWindowAttributes(d, w, &wa))
        return 0;
    XImage* x = XGetImage(d, w, 0, 0, wa.width, wa.height, AllPlanes, ZPixmap);
    if (!x)
        return 0;
    std::vector<bool> seen(1 << 24);
    size_t n = 0;
    for (int y = 0; y < wa.height; y += 2)
        for (int i = 0; i < wa.width; i += 2) {
            const unsigned long p = XGetPixel(x, i, y) & 0xffffff;
            if (!seen[p]) {
                seen[p] = true;
                ++n;
            }
        }
    XDestroyImage(x);
    return n;
}

class XScreenSaverDaemon : public ::testing::Test {
  protected:
    void SetUp() override {
        ASSERT_FALSE(server.name().empty()) << "Xvfb did not start";
        chmod(dir.path().c_str(), 0755); // the user reaches the installed program and home
        asRoot = getuid() == 0;
        // One user per test: CTest runs the tests side by side, and each ends its user's
        // processes when it is done.
        const std::string test = ::testing::UnitTest::GetInstance()->current_test_info()->name();
        userName = "tgsaver" + std::to_string(std::hash<std::string>{}(test) % 100000);
        if (asRoot) {
            if (!getpwnam(userName.c_str())) {
                ASSERT_EQ(std::system((std::string("useradd --system --no-create-home --shell "
                                                   "/usr/sbin/nologin ") +
                                       userName + " >/dev/null 2>&1")
                                          .c_str()),
                          0);
            }
            const passwd* pw = getpwnam(userName.c_str());
            ASSERT_NE(pw, nullptr);
            uid = pw->pw_uid;
            gid = pw->pw_gid;
        } else {
            uid = getuid();
            gid = getgid();
        }
        // A fresh account: an empty home, except for the key file of tinselgrove --config.
        home = dir.File("home");
        mkdir(home.c_str(), 0755);
        mkdir((home + "/.config").c_str(), 0700);
        mkdir((home + "/.config/tinselgrove").c_str(), 0700);
        keyFile = home + "/.config/tinselgrove/wqGlimmerbaySS.ini";
        std::ofstream(keyFile) << "[wqGlimmerbaySS]\nversion=1.0\nMainMonitorOnly=true\n"
                                  "NumSnow=10\nTrailLength=20\nBGType=0\nSelectedTune=58\n"
                                  "PlayMusic=true\nWantSound=true\nWantSnow=false\n"
                                  "WantTrail=true\n";
        for (const char* p :
             {"", "/.config", "/.config/tinselgrove", "/.config/tinselgrove/wqGlimmerbaySS.ini"})
            ASSERT_EQ(chown((home + p).c_str(), uid, gid), 0);
        stat(keyFile.c_str(), &keyBefore);
        keyBytes = ReadBytes(keyFile);

        // Installed as the README says, into a prefix of the test's own.
        prefix = dir.File("prefix");
        const std::string install = std::string("\"") + TG_CMAKE_COMMAND + "\" --install \"" +
                                    TG_BINARY_DIR + "\" --prefix \"" + prefix + "\" > \"" +
                                    dir.File("install.log") + "\" 2>&1 && chmod -R a+rX \"" +
                                    prefix + "\"";
        ASSERT_EQ(std::system(install.c_str()), 0) << ReadText(dir.File("install.log"));

        wm = std::make_unique<Child>(std::vector<std::string>{"/usr/bin/openbox", "--sm-disable"},
                                     std::vector<std::string>{"DISPLAY=" + server.name()},
                                     dir.path());
        dpy = XOpenDisplay(server.name().c_str());
        ASSERT_NE(dpy, nullptr);
        // Windows of other clients come and go: a failed request reads as nothing drawn.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }
    void TearDown() override {
        if (settings) {
            settings->Signal(SIGTERM);
            settings->Wait(5);
        }
        // Whatever the settings app or the daemon left running (the preview's hack, its
        // session bus) ends with the test.
        std::istringstream pids(HackPids());
        for (std::string pid; pids >> pid;)
            kill(std::atoi(pid.c_str()), SIGTERM);
        if (daemon) {
            User({"/usr/bin/xscreensaver-command", "-exit"});
            daemon->Wait(5);
        }
        if (dpy)
            XCloseDisplay(dpy);
        if (wm) {
            wm->Signal(SIGTERM);
            wm->Wait(5);
        }
        if (asRoot)
            std::system(("pkill -KILL -u " + userName).c_str()); // the test's own user
        // The home is the user's: give it back so that the folder can be removed.
        std::system(("chown -R " + std::to_string(getuid()) + " \"" + home + "\"").c_str());
    }
    // The command line that runs `args` as the user in a clean login-like environment.
    std::vector<std::string> AsUser(const std::vector<std::string>& args) const {
        std::vector<std::string> a;
        if (asRoot)
            a = {"/usr/sbin/runuser", "-u", userName, "--"};
        a.insert(a.end(), {"/usr/bin/env", "-i", "HOME=" + home, "USER=" + userName,
                           "PATH=" + prefix + "/bin:/usr/local/bin:/usr/bin:/bin",
                           "DISPLAY=" + server.name(), "LANG=C.UTF-8"});
        a.insert(a.end(), args.begin(), args.end());
        return a;
    }
    int User(const std::vector<std::string>& args, std::string* err = nullptr) {
        return RunProgram(AsUser(args), {}, dir.path(), err, 30);
    }
    // Pids of the user's running tinselgrove processes.
    std::string HackPids() {
        const std::string out = dir.File("pgrep.out");
        std::system(
            ("pgrep -u " + std::to_string(uid) + " -x tinselgrove > \"" + out + "\"").c_str());
        return ReadText(out);
    }
    bool WaitFor(const std::function<bool()>& done, double seconds) {
        const double end = Now() + seconds;
        while (!done()) {
            if (Now() > end)
                return false;
            usleep(100000);
        }
        return true;
    }
    // The daemon as the user starts it; its log is kept for the checks.
    void StartDaemon() {
        std::vector<std::string> args = AsUser({"/usr/bin/xscreensaver", "-no-splash", "-verbose"});
        std::string shell = "exec";
        for (const std::string& a : args)
            shell += " '" + a + "'";
        shell += " > '" + dir.File("daemon.log") + "' 2>&1";
        daemon = std::make_unique<Child>(std::vector<std::string>{"/bin/sh", "-c", shell},
                                         std::vector<std::string>{}, dir.path());
    }
    void ExpectTheKeyFileUntouched() {
        struct stat keyAfter {};
        ASSERT_EQ(stat(keyFile.c_str(), &keyAfter), 0);
        EXPECT_EQ(ReadBytes(keyFile), keyBytes);
        EXPECT_EQ(keyAfter.st_ino, keyBefore.st_ino);
        EXPECT_EQ(keyAfter.st_mtim.tv_sec, keyBefore.st_mtim.tv_sec);
        EXPECT_EQ(keyAfter.st_mtim.tv_nsec, keyBefore.st_mtim.tv_nsec);
    }
    // Asks the daemon to blank with the first hack of the list, waits for it to draw, then
    // unblanks.  Returns the colours seen on the screen while it ran.
    size_t BlankWithTheHackAndUnblank() {
        EXPECT_EQ(User({"/usr/bin/xscreensaver-command", "-select", "1"}), 0);
        EXPECT_TRUE(WaitFor([&] { return !HackPids().empty(); }, 15))
            << ReadText(dir.File("daemon.log"));
        size_t colours = 0;
        WaitFor(
            [&] {
                colours = DistinctColours(dpy, DefaultRootWindow(dpy));
                return colours > 50;
            },
            15);
        EXPECT_EQ(User({"/usr/bin/xscreensaver-command", "-deactivate"}), 0);
        EXPECT_TRUE(WaitFor([&] { return HackPids().empty(); }, 10)) << "the hack did not end";
        // The daemon fades the screen back in; a request before that ends would be a new
        // blanking racing the old one.
        ++rounds;
        EXPECT_TRUE(WaitFor(
            [&] { return Count(ReadText(dir.File("daemon.log")), "unfading done") >= rounds; },
            10));
        return colours;
    }

    static int Count(const std::string& text, const std::string& what) {
        int n = 0;
        for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
            ++n;
        return n;
    }

    std::string userName;
    int rounds = 0;
    Server server;
    TempDir dir;
    bool asRoot = false;
    uid_t uid = 0;
    gid_t gid = 0;
    std::string home, prefix, keyFile;
    struct stat keyBefore {};
    std::vector<unsigned char> keyBytes;
    std::unique_ptr<Child> wm, daemon, settings;
    Display* dpy = nullptr;
};

TEST_F(XScreenSaverDaemon, TheReadmeStepsOnAFreshAccountMakeTheDaemonRunTheHack) {
    StartDaemon();
    ASSERT_TRUE(WaitFor(
        [&] {
            return User({"/usr/bin/xscreensaver-command", "-version"}) == 0 || !daemon->Running();
        },
        15));
    ASSERT_TRUE(daemon->Running()) << ReadText(dir.File("daemon.log"));

    // The README's registration steps, word for word, on an account with no ~/.xscreensaver.
    struct stat st {};
    ASSERT_NE(stat((home + "/.xscreensaver").c_str(), &st), 0);
    const std::string steps = ReadmeBlock("tinselgrove --register");
    ASSERT_FALSE(steps.empty()) << "the README has no registration steps";
    std::string err;
    ASSERT_EQ(User({"/bin/sh", "-e", "-c", steps}, &err), 0) << steps << err;
    const std::string list = ReadText(home + "/.xscreensaver");
    EXPECT_NE(list.find("tinselgrove --root"), std::string::npos) << list;
    EXPECT_NE(list.find("maze"), std::string::npos) << "XScreenSaver's own list is kept";
    // Two blank-unblank rounds: it draws each time, and ends as a hack should.
    for (int round = 0; round < 2; ++round)
        EXPECT_GT(BlankWithTheHackAndUnblank(), 50u)
            << "round " << round << ": " << ReadText(dir.File("daemon.log"));
    const std::string log = ReadText(dir.File("daemon.log"));
    EXPECT_NE(log.find("forked \"tinselgrove --root\""), std::string::npos) << log;
    EXPECT_NE(log.find("(tinselgrove) exited normally with SIGTERM"), std::string::npos) << log;
    EXPECT_EQ(log.find("(tinselgrove) exited abnormally"), std::string::npos) << log;
    EXPECT_EQ(log.find("ALSA lib"), std::string::npos) << log;

    // XScreenSaver's runs neither read nor write the key file of tinselgrove --config.
    ExpectTheKeyFileUntouched();
}

TEST_F(XScreenSaverDaemon, TheSettingsAppsPreviewPaneShowsTheHack) {
    StartDaemon();
    std::string err;
    ASSERT_EQ(User({"/bin/sh", "-e", "-c", ReadmeBlock("tinselgrove --register")}, &err), 0) << err;
    // The user picks Tinselgrove, the first of the list, as the one hack to run.
    {
        std::ofstream list(home + "/.xscreensaver", std::ios::app);
        list << "mode:\t\tone\nselected:\t0\n";
    }
    std::vector<std::string> args = AsUser({"/usr/bin/xscreensaver-settings"});
    args.insert(args.end() - 1, {"NO_AT_BRIDGE=1"});
    settings = std::make_unique<Child>(args, std::vector<std::string>{}, dir.path());

    // The pane runs "tinselgrove --root --window-id 0x...": find that window.
    Window pane = 0;
    ASSERT_TRUE(WaitFor(
        [&] {
            std::istringstream pids(HackPids());
            for (std::string pid; pids >> pid;) {
                std::string cmdline = ReadText("/proc/" + pid + "/cmdline");
                const size_t at = cmdline.find("--window-id");
                if (at != std::string::npos)
                    pane = std::strtoul(cmdline.c_str() + at + 12, nullptr, 16);
            }
            return pane != 0;
        },
        20))
        << settings->Stderr();
    XWindowAttributes wa{};
    ASSERT_TRUE(XGetWindowAttributes(dpy, pane, &wa));
    EXPECT_LT(wa.width, 1024) << "a pane smaller than the monitor";
    EXPECT_LT(wa.height, 768);
    size_t colours = 0;
    EXPECT_TRUE(WaitFor(
        [&] {
            colours = DistinctColours(dpy, pane);
            return colours > 50;
        },
        15))
        << colours << " colours in the pane";
    ExpectTheKeyFileUntouched();
}

} // namespace
