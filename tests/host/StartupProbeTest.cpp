// The start-up probe that the benchmarks use: with TINSELGROVE_STARTUP_REPORT set to the launch
// time the program says once when its first frame was drawn; the picture stays the same, and
// without the variable nothing is said.
#include "Process.h"
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ctime>
#include <regex>
#include <sys/stat.h>

using namespace tgtest;

namespace {

bool HaveBakedData() {
    struct stat st {};
    return stat(TG_BAKED_DATA_DIR "/quillon.trinketry", &st) == 0 &&
           stat(TG_BAKED_DATA_DIR "/c.qpk", &st) == 0;
}

std::string NowSeconds() {
    timespec ts{};
    clock_gettime(CLOCK_REALTIME, &ts);
    char text[64];
    std::snprintf(text, sizeof text, "%lld.%06ld", static_cast<long long>(ts.tv_sec),
                  ts.tv_nsec / 1000);
    return text;
}

TEST(StartupProbe, ReportsTheFirstFrameOnceAndLeavesThePictureAlone) {
    if (!HaveBakedData())
        GTEST_SKIP() << "no baked data in " << TG_BAKED_DATA_DIR;
    TempDir dir;
    const std::vector<std::string> env = {"XDG_CONFIG_HOME=" + dir.File("config")};
    auto run = [&](const std::string& png, std::vector<std::string> extraEnv, std::string* err) {
        extraEnv.insert(extraEnv.end(), env.begin(), env.end());
        return RunProgram({TG_PROGRAM, "--snapshot", dir.File(png), "--at", "0.2", "--size",
                           "96x72", "--seed", "3", "--data", TG_BAKED_DATA_DIR},
                          extraEnv, dir.path(), err);
    };
    std::string probed, plain;
    ASSERT_EQ(run("probed.png", {"TINSELGROVE_STARTUP_REPORT=" + NowSeconds()}, &probed), 0);
    ASSERT_EQ(run("plain.png", {}, &plain), 0);

    const std::regex line("first frame drawn ([0-9.]+) ms after launch, ([0-9.]+) ms of CPU");
    std::smatch m;
    ASSERT_TRUE(std::regex_search(probed, m, line)) << probed;
    EXPECT_GT(std::stod(m[1].str()), 0.0);
    EXPECT_LT(std::stod(m[1].str()), 60000.0);
    EXPECT_GT(std::stod(m[2].str()), 0.0);
    const std::string rest = m.suffix();
    EXPECT_FALSE(std::regex_search(rest, line)) << "reported more than once: " << probed;
    EXPECT_EQ(plain.find("first frame"), std::string::npos) << plain;
    EXPECT_EQ(ReadBytes(dir.File("probed.png")), ReadBytes(dir.File("plain.png")));
}

} // namespace
