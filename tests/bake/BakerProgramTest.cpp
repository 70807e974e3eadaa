// The baker as a program: the same sources bake the same bytes, and a broken content folder
// fails the bake with a clear message instead of leaving half a data directory unnoticed.
#include "TempDir.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <memory>
#include <string>
#include <sys/wait.h>

namespace {

struct Result {
    int status = -1;
    std::string output;
};

Result RunBaker(const std::string& outDir, const std::string& contentDir) {
    std::string command =
        std::string("'") + TG_BAKER_PATH + "' '" + outDir + "' '" + contentDir + "' 2>&1";
    Result r;
    auto closer = [](FILE* f) { return pclose(f); };
    std::unique_ptr<FILE, decltype(closer)> pipe(popen(command.c_str(), "r"), closer);
    if (!pipe)
        return r;
    char buffer[256];
    while (std::fgets(buffer, sizeof buffer, pipe.get()))
        r.output += buffer;
    int status = pclose(pipe.release());
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return r;
}

TEST(Baker, SameSourcesBakeTheSameBytes) {
    tgtest::TempDir a, b;
    ASSERT_EQ(RunBaker(a.path(), TG_CONTENT_DIR).status, 0);
    ASSERT_EQ(RunBaker(b.path(), TG_CONTENT_DIR).status, 0);
    for (const char* name :
         {"c.qpk", "b1.qpk", "s.qpk", "quillon.trinketry", "bells.wav", "hohoho.wav", "wind.wav"}) {
        std::vector<unsigned char> first = a.Read(name);
        EXPECT_FALSE(first.empty()) << name;
        EXPECT_TRUE(first == b.Read(name)) << name << " differs between two bakes";
    }
}

TEST(Baker, MissingBannerTextsFailTheBakeWithTheReason) {
    tgtest::TempDir out, content;
    Result r = RunBaker(out.path(), content.path());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("banners.txt"), std::string::npos) << r.output;
}

TEST(Baker, BannerTextsWithoutAGreetingFailTheBake) {
    tgtest::TempDir out, content;
    content.Write("banners.txt", std::string("corner: a\ntitle: b\nsubtitle: c\ngreeting1: d\n"));
    Result r = RunBaker(out.path(), content.path());
    EXPECT_NE(r.status, 0);
    EXPECT_NE(r.output.find("greeting2"), std::string::npos) << r.output;
}

} // namespace
