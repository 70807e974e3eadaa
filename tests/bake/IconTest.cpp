// The application icon: every size keeps the rounded frame (transparent corners, opaque
// middle), small sizes still show the picture, and the tool writes the whole hicolor tree.
#include "Process.h"
#include "TempDir.h"
#include "icon/IconRender.h"

#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>

namespace {

using namespace tgtest;

uint8_t Alpha(const std::vector<uint8_t>& rgba, int size, int x, int y) {
    return rgba[(size_t(y) * size + x) * 4 + 3];
}

TEST(Icon, EverySizeHasTransparentCornersAndAnOpaqueMiddleWithDetail) {
    const icon::Art art = icon::TinselgroveIcon();
    for (int size : {16, 32, 256}) {
        const std::vector<uint8_t> px = icon::Rasterise(art, size);
        ASSERT_EQ(px.size(), size_t(size) * size * 4);
        EXPECT_EQ(Alpha(px, size, 0, 0), 0) << size;
        EXPECT_EQ(Alpha(px, size, size - 1, size - 1), 0) << size;
        EXPECT_EQ(Alpha(px, size, size / 2, size / 2), 255) << size;
        std::set<uint32_t> colours;
        for (size_t i = 0; i < px.size(); i += 4)
            if (px[i + 3] == 255)
                colours.insert(px[i] << 16 | px[i + 1] << 8 | px[i + 2]);
        EXPECT_GT(colours.size(), size_t(size >= 32 ? 60 : 30)) << size;
    }
}

TEST(Icon, TheSvgHasOneElementPerShapeInsideTheFrame) {
    const icon::Art art = icon::TinselgroveIcon();
    const std::string svg = icon::ToSvg(art);
    const std::regex element("<(path|circle) ");
    const auto n = std::distance(std::sregex_iterator(svg.begin(), svg.end(), element),
                                 std::sregex_iterator());
    EXPECT_EQ(size_t(n), art.shapes.size() + 1) << "the shapes and the clip frame";
    EXPECT_NE(svg.find("viewBox=\"0 0 256 256\""), std::string::npos);
    EXPECT_NE(svg.find("clip-path=\"url(#frame)\""), std::string::npos);
}

TEST(Icon, TheToolWritesEveryThemeSizeAndTheScalableIcon) {
    TempDir dir;
    std::string err;
    ASSERT_EQ(RunProgram({TG_ICON_TOOL, dir.path()}, {}, dir.path(), &err), 0) << err;
    for (int size : {16, 22, 24, 32, 48, 64, 128, 256}) {
        const std::string name = std::to_string(size) + "x" + std::to_string(size);
        RgbImage img;
        ASSERT_TRUE(ReadPng(dir.File("hicolor/" + name + "/apps/tinselgrove.png"), img)) << name;
        EXPECT_EQ(img.width, size);
        EXPECT_EQ(img.height, size);
    }
    std::ifstream svg(dir.File("hicolor/scalable/apps/tinselgrove.svg"));
    std::stringstream s;
    s << svg.rdbuf();
    EXPECT_EQ(s.str(), icon::ToSvg(icon::TinselgroveIcon()));
    EXPECT_EQ(RunProgram({TG_ICON_TOOL}, {}, dir.path()), 2) << "usage";
    EXPECT_NE(RunProgram({TG_ICON_TOOL, "/proc/no-such-place"}, {}, dir.path()), 0);
}

} // namespace
