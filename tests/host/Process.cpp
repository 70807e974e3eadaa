/*
 * These are test helpers for processes and files: a monotonic clock, readers for whole text, byte
 * and PNG files, and Child, which forks a program with an edited copy of the environment. Child
 * sends the program's stdout and stderr to numbered files in an output directory. Running reaps
 * the process without blocking and caches its exit status; Wait polls Running until a deadline,
 * and the destructor kills a child still running. RunProgram chains these steps and returns the
 * exit status, or -1 on timeout.
 */
#include "Process.h"

#include <png.h>

#include <csignal>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <memory>
#include <set>
#include <sstream>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

extern char** environ;

namespace tgtest {

double Now() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec + ts.tv_nsec * 1e-9;
}

std::string ReadText(const std::string& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

namespace {
int Counter() {
    static int n = 0;
    return ++n;
}
} // namespace

Child::Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
             const std::string& outputDir) {
    const int n = Counter();
    out_ = outputDir + "/child" + std::to_string(n) + ".out";
    err_ = outputDir + "/child" + std::to_string(n) + ".err";
    std::vector<std::string> envCopy;
    for (char** e = environ; *e; ++e)
        envCopy.emplace_back(*e);
    // An entry "NAME=value" replaces every inherited NAME, and a bare "NAME" only removes it. The
    // match includes the '=', so "PATH" does not remove "PATHX=...".
    for (const std::string& e : env) {
        const bool unset = e.find('=') == std::string::npos;
        const std::string name = unset ? e + "=" : e.substr(0, e.find('=') + 1);
        for (auto it = envCopy.begin(); it != envCopy.end();)
            it = it->rfind(name, 0) == 0 ? envCopy.erase(it) : it + 1;
        if (!unset)
            envCopy.push_back(e);
    }
    // The pointer arrays are built before fork, so the child only redirects and calls execve.
    std::vector<char*> args, envp;
    for (const std::string& a : argv)
        args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    for (const std::string& e : envCopy)
        envp.push_back(const_cast<char*>(e.c_str()));
    envp.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        const int o = open(out_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int r = open(err_.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(o, 1);
        dup2(r, 2);
        execve(args[0], args.data(), envp.data());
        // Reached only if execve fails; _exit leaves the copied parent state, such as atexit
        // handlers, untouched.
        _exit(127);
    }
}

Child::~Child() {
    if (Running()) {
        kill(pid_, SIGKILL);
        Wait(5);
    }
}

bool Child::Running() {
    // Once status_ has been set the child is already reaped, so waitpid is not called again.
    if (pid_ <= 0 || status_ >= 0)
        return false;
    int st = 0;
    const pid_t r = waitpid(pid_, &st, WNOHANG);
    if (r == pid_) {
        // A child killed by a signal reports 128 plus the signal number; SIGKILL (9), for example,
        // gives 137.
        status_ = WIFEXITED(st) ? WEXITSTATUS(st) : 128 + WTERMSIG(st);
        return false;
    }
    return true;
}

bool Child::Wait(double seconds) {
    const double end = Now() + seconds;
    while (Running()) {
        if (Now() > end)
            return false;
        usleep(2000);
    }
    // Polls every 2 ms and returns false if the deadline passes with the child still running.
    return status_ >= 0;
}

void Child::Signal(int sig) {
    if (Running())
        kill(pid_, sig);
}

std::string Child::Stdout() const {
    return ReadText(out_);
}
std::string Child::Stderr() const {
    return ReadText(err_);
}

int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outputDir, std::string* err, double seconds) {
    Child c(argv, env, outputDir);
    const bool ended = c.Wait(seconds);
    if (err)
        *err = c.Stderr();
    // On timeout the Child destructor kills the process as c goes out of scope.
    return ended ? c.status() : -1;
}

size_t RgbImage::DistinctColours() const {
    std::set<unsigned> colours;
    for (size_t i = 0; i + 2 < rgb.size(); i += 3)
        colours.insert(rgb[i] << 16 | rgb[i + 1] << 8 | rgb[i + 2]);
    return colours.size();
}

bool ReadPng(const std::string& path, RgbImage& image) {
    png_image p{};
    p.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&p, path.c_str()))
        return false;
    // The format is set after the header is read, so finish_read converts to packed 8-bit RGB.
    // PNG_IMAGE_SIZE then gives width × height × 3, matching row stride 0.
    p.format = PNG_FORMAT_RGB;
    image.width = static_cast<int>(p.width);
    image.height = static_cast<int>(p.height);
    image.rgb.resize(PNG_IMAGE_SIZE(p));
    const bool ok = png_image_finish_read(&p, nullptr, image.rgb.data(), 0, nullptr) != 0;
    png_image_free(&p);
    return ok;
}

std::vector<unsigned char> ReadBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<unsigned char>(std::istreambuf_iterator<char>(in), {});
}

} // namespace tgtest
