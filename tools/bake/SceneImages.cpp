// The scene's images: the corner banner, the intro title and subtitle, two centre greetings
// and the snowflake.  Text is rendered with FreeType from the DejaVu fonts, lettered in warm
// gold over a soft dark glow so that it reads over both the bright and the dark scene; the
// alpha channel carries the shapes, so the images blend over the picture.
#include "Content.h"

#include <ft2build.h>
#include FT_FREETYPE_H

#include <fstream>
#include <map>
#include <memory>
#include <sstream>

#ifndef TG_FONT_DIR
#define TG_FONT_DIR "/usr/share/fonts/truetype/dejavu"
#endif

namespace bake {

namespace {

struct LibraryDeleter {
    void operator()(FT_Library l) const { FT_Done_FreeType(l); }
};
struct FaceDeleter {
    void operator()(FT_Face f) const { FT_Done_Face(f); }
};
using LibraryPtr = std::unique_ptr<std::remove_pointer_t<FT_Library>, LibraryDeleter>;
using FacePtr = std::unique_ptr<std::remove_pointer_t<FT_Face>, FaceDeleter>;

std::u32string Utf8ToUtf32(const std::string& s) {
    std::u32string out;
    for (size_t i = 0; i < s.size();) {
        unsigned char c = s[i];
        int n = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
        char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1f) : n == 3 ? (c & 0x0f) : (c & 0x07);
        for (int k = 1; k < n && i + k < s.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(s[i + k]) & 0x3f);
        out.push_back(cp);
        i += n;
    }
    return out;
}

// A coverage mask, [0, 1] per pixel.
struct Mask {
    int w, h;
    std::vector<float> a;
    Mask(int w_, int h_) : w(w_), h(h_), a(size_t(w_) * h_, 0) {}
    float& at(int x, int y) { return a[size_t(y) * w + x]; }
    float get(int x, int y) const {
        return (x < 0 || y < 0 || x >= w || y >= h) ? 0 : a[size_t(y) * w + x];
    }
};

class Lettering {
  public:
    bool Open(std::string* error) {
        FT_Library lib = nullptr;
        if (FT_Init_FreeType(&lib)) {
            *error = "FreeType could not be initialised";
            return false;
        }
        lib_.reset(lib);
        return Load("DejaVuSerif-Bold.ttf", &serif_, error) &&
               Load("DejaVuSans.ttf", &sans_, error) &&
               Load("DejaVuSerif-Italic.ttf", &italic_, error);
    }

    // Width in pixels of one line at `pixels` size.
    float Width(const std::u32string& text, int pixels, bool italic) {
        FT_Face main = italic ? italic_.get() : serif_.get();
        float width = 0;
        for (char32_t ch : text)
            width += Advance(main, ch, pixels);
        return width;
    }

    // Draws one line centred at (cx, baseline) into `mask` at `pixels` size.
    void Line(Mask& mask, const std::u32string& text, float cx, float baseline, int pixels,
              bool italic) {
        FT_Face main = italic ? italic_.get() : serif_.get();
        float pen = cx - Width(text, pixels, italic) / 2;
        for (char32_t ch : text) {
            FT_Face f = FaceFor(main, ch);
            FT_Set_Pixel_Sizes(f, 0, pixels);
            if (FT_Load_Char(f, ch, FT_LOAD_RENDER))
                continue;
            FT_GlyphSlot g = f->glyph;
            int x0 = int(std::lround(pen)) + g->bitmap_left,
                y0 = int(std::lround(baseline)) - g->bitmap_top;
            for (unsigned r = 0; r < g->bitmap.rows; ++r)
                for (unsigned c = 0; c < g->bitmap.width; ++c) {
                    int x = x0 + int(c), y = y0 + int(r);
                    if (x < 0 || y < 0 || x >= mask.w || y >= mask.h)
                        continue;
                    float v = g->bitmap.buffer[r * g->bitmap.pitch + c] / 255.0f;
                    mask.at(x, y) = std::max(mask.at(x, y), v);
                }
            pen += g->advance.x / 64.0f;
        }
    }

  private:
    bool Load(const char* file, FacePtr* face, std::string* error) {
        std::string path = std::string(TG_FONT_DIR) + "/" + file;
        FT_Face f = nullptr;
        if (FT_New_Face(lib_.get(), path.c_str(), 0, &f)) {
            *error = "cannot load the font " + path + " (package fonts-dejavu-core)";
            return false;
        }
        face->reset(f);
        return true;
    }
    FT_Face FaceFor(FT_Face main, char32_t ch) {
        return FT_Get_Char_Index(main, ch) ? main : sans_.get();
    }
    float Advance(FT_Face main, char32_t ch, int pixels) {
        FT_Face f = FaceFor(main, ch);
        FT_Set_Pixel_Sizes(f, 0, pixels);
        if (FT_Load_Char(f, ch, FT_LOAD_DEFAULT))
            return 0;
        return f->glyph->advance.x / 64.0f;
    }

    LibraryPtr lib_;
    FacePtr serif_, sans_, italic_;
};

// Gold letters with a soft dark halo; `glow` is the halo's radius in pixels.
Image Compose(const Mask& text, int glow, float haloAlpha, Colour top, Colour bottom, float textTop,
              float textBottom) {
    Image halo(text.w, text.h, Colour(0, 0, 0, 0));
    for (int y = 0; y < text.h; ++y)
        for (int x = 0; x < text.w; ++x) {
            float v = 0; // dilate a little before blurring: a firmer edge
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    v = std::max(v, text.get(x + dx, y + dy));
            halo.at(x, y) = Colour(v, v, v, v);
        }
    halo.Blur(std::max(1, glow / 2), 3);
    Image out(text.w, text.h, Colour(0, 0, 0, 0));
    for (int y = 0; y < text.h; ++y)
        for (int x = 0; x < text.w; ++x) {
            float m = text.get(x, y);
            float t = Clamp01((y - textTop) / std::max(1.0f, textBottom - textTop));
            Colour fill = MixColour(top, bottom, t);
            float h = Clamp01(halo.at(x, y).a * 2.2f) * haloAlpha;
            Colour shadow = Hex(0x200a06);
            Colour c = MixColour(shadow, fill, m);
            c.a = Clamp01(m + h * (1 - m));
            out.at(x, y) = c;
        }
    return out;
}

const Colour kGoldTop = Hex(0xfff4c8), kGoldBottom = Hex(0xe8a83a);

Image TextImage(Lettering& l, int w, int h, const std::vector<std::string>& lines, int pixels,
                bool italic, int glow, float haloAlpha) {
    Mask mask(w, h);
    // Shrink the lettering until the widest line fits with room for its glow.
    for (const std::string& line : lines)
        while (pixels > 8 && l.Width(Utf8ToUtf32(line), pixels, italic) > w - 2.5f * glow - 8)
            --pixels;
    float lineHeight = pixels * 1.25f;
    float blockTop = (h - lineHeight * lines.size()) / 2;
    for (size_t k = 0; k < lines.size(); ++k) {
        float baseline = blockTop + lineHeight * k + pixels * 0.95f;
        l.Line(mask, Utf8ToUtf32(lines[k]), w / 2.0f, baseline, pixels, italic);
    }
    return Compose(mask, glow, haloAlpha, kGoldTop, kGoldBottom, blockTop,
                   blockTop + lineHeight * lines.size());
}

// A band for the centre of the screen: a dark ribbon fading out at both ends, the greeting on
// it, and a little holly at each side.
Image BannerImage(Lettering& l, int w, int h, const std::string& text, int pixels) {
    Image img = TextImage(l, w, h, {text}, pixels, false, 6, 0.8f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            float u = x / float(w - 1), v = y / float(h - 1);
            float ends = SmoothStep(0.0f, 0.18f, u) * SmoothStep(1.0f, 0.82f, u);
            float edge = SmoothStep(0.0f, 0.2f, v) * SmoothStep(1.0f, 0.8f, v);
            float ribbon = 0.78f * ends * edge;
            Colour& c = img.at(x, y);
            Colour bg = MixColour(Hex(0x9a1420), Hex(0x4a060c), v);
            float a = c.a + ribbon * (1 - c.a);
            if (a > 0) {
                Colour mixed = MixColour(bg, c, c.a / a);
                c = Colour(mixed.r, mixed.g, mixed.b, a);
            }
            // Thin gold rules along the ribbon's edges.
            if ((y == 1 || y == h - 2) && ends > 0.1f)
                img.Over(x, y, Colour(kGoldBottom.r, kGoldBottom.g, kGoldBottom.b, 0.7f * ends));
        }
    return img;
}

Image SnowflakeImage() {
    const int n = 64;
    Image img(n, n);
    for (int y = 0; y < n; ++y)
        for (int x = 0; x < n; ++x) {
            float dx = (x + 0.5f) / n * 2 - 1, dy = (y + 0.5f) / n * 2 - 1;
            float r = std::sqrt(dx * dx + dy * dy), a = std::atan2(dy, dx);
            float core = std::exp(-r * r / 0.12f);
            float arms = std::pow(std::fabs(std::cos(3 * a)), 24.0f) * SmoothStep(0.85f, 0.2f, r);
            float v = Clamp01(core * 0.95f + arms * 0.45f);
            img.at(x, y) = Colour(v, v, v);
        }
    return img;
}

std::map<std::string, std::string> ReadTexts(const std::string& contentDir, std::string* error) {
    std::map<std::string, std::string> texts;
    std::ifstream in(contentDir + "/banners.txt");
    if (!in) {
        *error = "cannot read " + contentDir + "/banners.txt";
        return texts;
    }
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#')
            continue;
        size_t colon = line.find(':');
        if (colon == std::string::npos)
            continue;
        std::string value = line.substr(colon + 1);
        value.erase(0, value.find_first_not_of(' '));
        texts[line.substr(0, colon)] = value;
    }
    for (const char* key : {"corner", "title", "subtitle", "greeting1", "greeting2"})
        if (!texts.count(key)) {
            *error = std::string("banners.txt has no line \"") + key + ":\"";
            texts.clear();
            return texts;
        }
    return texts;
}

std::vector<std::string> SplitLines(const std::string& s) {
    std::vector<std::string> out;
    std::stringstream ss(s);
    std::string part;
    while (std::getline(ss, part, '|')) {
        part.erase(0, part.find_first_not_of(' '));
        part.erase(part.find_last_not_of(' ') + 1);
        out.push_back(part);
    }
    return out;
}

} // namespace

std::vector<PackageImage> BuildSceneImages(const std::string& contentDir, std::string* error) {
    std::map<std::string, std::string> texts = ReadTexts(contentDir, error);
    Lettering l;
    if (texts.empty() || !l.Open(error))
        return {};
    std::vector<PackageImage> images;
    images.push_back({Image(1, 1), false, 0}); // slot 0: not an image, see the baker
    images.push_back({BannerImage(l, 256, 32, texts["corner"], 19), true, 0});
    images.push_back({TextImage(l, 512, 128, {texts["title"]}, 84, false, 14, 0.75f), true, 0});
    images.push_back(
        {TextImage(l, 512, 256, SplitLines(texts["subtitle"]), 40, true, 10, 0.7f), true, 0});
    images.push_back({BannerImage(l, 512, 32, texts["greeting1"], 22), true, 0});
    images.push_back({BannerImage(l, 512, 32, texts["greeting2"], 22), true, 0});
    images.push_back({SnowflakeImage(), false, 2});
    return images;
}

} // namespace bake
