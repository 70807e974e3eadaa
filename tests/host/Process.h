// Runs the tinselgrove program (or any program) as a child for the program-level tests:
// arguments, extra environment, captured output, waiting with a deadline, signals.
#pragma once

#include <string>
#include <sys/types.h>
#include <utility>
#include <vector>

namespace tgtest {

class Child {
  public:
    // Starts `argv[0]` with the current environment plus `env` ("NAME=value"; a bare "NAME"
    // removes that variable); output goes to files in `outputDir`.  started() is false when it
    // could not be started.
    Child(const std::vector<std::string>& argv, const std::vector<std::string>& env,
          const std::string& outputDir);
    ~Child(); // kills a child still running
    Child(const Child&) = delete;
    Child& operator=(const Child&) = delete;

    bool started() const { return pid_ > 0; }
    pid_t pid() const { return pid_; }
    // Waits up to `seconds`; true when it ended (status() then holds its exit code, or 128 +
    // signal).
    bool Wait(double seconds);
    bool Running();
    void Signal(int sig);
    int status() const { return status_; }
    std::string Stdout() const;
    std::string Stderr() const;

  private:
    pid_t pid_ = -1;
    int status_ = -1;
    std::string out_, err_;
};

// Seconds on the monotonic clock.
double Now();
// A whole file as text; empty when it cannot be read.
std::string ReadText(const std::string& path);

// Runs to completion (up to `seconds`, then killed); returns the exit status, -1 on timeout.
int RunProgram(const std::vector<std::string>& argv, const std::vector<std::string>& env,
               const std::string& outputDir, std::string* err = nullptr, double seconds = 60);

struct RgbImage {
    int width = 0, height = 0;
    std::vector<unsigned char> rgb; // top row first
    // Number of distinct colours (a cleared screen has one).
    size_t DistinctColours() const;
};
// Reads an 8-bit RGB or RGBA PNG; false when the file is missing or not such a PNG.
bool ReadPng(const std::string& path, RgbImage& image);

std::vector<unsigned char> ReadBytes(const std::string& path);

} // namespace tgtest
