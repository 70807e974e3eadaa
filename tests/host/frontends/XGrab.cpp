// tg-xgrab DISPLAY OUT.png [X Y W H]: reads a rectangle of the root window (all of it when no
// rectangle is given) back from the X server, writes it as PNG and prints its number of
// distinct colours, so that shell tests can tell a drawn scene from a blank screen.
#include "host/PngWriter.h"

#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3 && argc != 7) {
        std::fprintf(stderr, "usage: %s DISPLAY OUT.png [X Y W H]\n", argv[0]);
        return 2;
    }
    Display* dpy = XOpenDisplay(argv[1]);
    if (!dpy) {
        std::fprintf(stderr, "tg-xgrab: cannot open display %s\n", argv[1]);
        return 1;
    }
    const Window root = DefaultRootWindow(dpy);
    XWindowAttributes wa{};
    XGetWindowAttributes(dpy, root, &wa);
    int x = 0, y = 0, w = wa.width, h = wa.height;
    if (argc == 7) {
        x = std::atoi(argv[3]);
        y = std::atoi(argv[4]);
        w = std::atoi(argv[5]);
        h = std::atoi(argv[6]);
    }
    if (w <= 0 || h <= 0 || x < 0 || y < 0 || x + w > wa.width || y + h > wa.height) {
        std::fprintf(stderr, "tg-xgrab: the rectangle is not inside the %dx%d screen\n", wa.width,
                     wa.height);
        XCloseDisplay(dpy);
        return 1;
    }
    XImage* img = XGetImage(dpy, root, x, y, unsigned(w), unsigned(h), AllPlanes, ZPixmap);
    if (!img) {
        std::fprintf(stderr, "tg-xgrab: cannot read the screen\n");
        XCloseDisplay(dpy);
        return 1;
    }
    std::vector<uint8_t> rgb;
    rgb.reserve(size_t(w) * h * 3);
    std::set<unsigned long> colours;
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i) {
            const unsigned long p = XGetPixel(img, i, j) & 0xffffff;
            colours.insert(p);
            rgb.push_back(uint8_t(p >> 16));
            rgb.push_back(uint8_t(p >> 8));
            rgb.push_back(uint8_t(p));
        }
    XDestroyImage(img);
    XCloseDisplay(dpy);
    std::string error;
    if (!WritePng(argv[2], w, h, rgb, error)) {
        std::fprintf(stderr, "tg-xgrab: %s\n", error.c_str());
        return 1;
    }
    std::printf("%zu\n", colours.size());
    return 0;
}
