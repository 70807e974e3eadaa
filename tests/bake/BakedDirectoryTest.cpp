// The resource directory holds every file the program opens, and stays small enough to ship.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

namespace {

TEST(BakedDirectory, HoldsEveryResourceFileWithinTwentyMegabytes) {
    std::uintmax_t total = 0;
    for (const char* name :
         {"c.qpk", "b1.qpk", "s.qpk", "quillon.trinketry", "bells.wav", "hohoho.wav", "wind.wav"}) {
        std::filesystem::path p = std::filesystem::path(TG_BAKED_DATA_DIR) / name;
        ASSERT_TRUE(std::filesystem::is_regular_file(p)) << p << " (build tinselgrove-data)";
        total += std::filesystem::file_size(p);
    }
    EXPECT_LT(total, 20u * 1024 * 1024);
}

} // namespace
