#include "host/SceneResources.h"

#include "assets/ModelPackage.h"
#include "assets/ResFile.h"
#include "diag/Diag.h"
#include "scene/SSMain.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <sys/stat.h>

namespace {

// Holds the decoders' alerts back while a package is decoded again: set-up has already shown
// the first of them.
class QuietMessages {
  public:
    QuietMessages() : previous_(SetMessageSink([](const char*, const char*) {})) {}
    ~QuietMessages() { SetMessageSink(std::move(previous_)); }
    QuietMessages(const QuietMessages&) = delete;
    QuietMessages& operator=(const QuietMessages&) = delete;

  private:
    MessageSink previous_;
};

// Decodes one file's model and images as set-up does.
bool Decodes(const std::string& path, const std::string& name) {
    QuietMessages quiet;
    Texture* textures = nullptr;
    int count = 0;
    bool ok;
    if (name == kScenePackageName) {
        ok = LoadTexturesFromDataFile(path.c_str(), &textures, &count) && count >= kSceneImageCount;
    } else {
        MS3D model;
        ok = LoadModel(path.c_str(), &model, &textures, &count);
        // The sky and the sleigh are drawn with their textures; the city binds by material.
        if (ok && name != "c.qpk")
            ok = model.MaterialsFit(count);
    }
    delete[] textures;
    return ok;
}

} // namespace

std::vector<std::string> SceneResourceFiles(const SETTINGS& settings, bool /*preview*/) {
    std::vector<std::string> files = {"quillon.trinketry", "c.qpk"};
    if (settings.BGTYPE > 0)
        files.push_back("b1.qpk"); // the sky is loaded only for the night-sky background
    files.push_back("s.qpk");
    return files;
}

std::string DescribeSetupFailure(const std::string& dir, const SETTINGS& settings, bool preview) {
    std::string base = dir;
    if (base.empty() || base.back() != '/')
        base += '/';
    std::string checked;
    for (const std::string& name : SceneResourceFiles(settings, preview)) {
        const std::string path = base + name;
        struct stat st {};
        if (stat(path.c_str(), &st) != 0)
            return "\"" + name + "\" could not be loaded: " + std::strerror(errno) +
                   " (looked in " + base + ")";
        if (!S_ISREG(st.st_mode))
            return "\"" + name + "\" could not be loaded: not a regular file (looked in " + base +
                   ")";
        std::ifstream in(path, std::ios::binary);
        if (!in)
            return "\"" + name + "\" could not be loaded: it cannot be read (looked in " + base +
                   ")";
        checked += (checked.empty() ? "" : ", ") + name;
    }
    // Every file is there: name the first archive whose header, directory or lumps are broken.
    for (const std::string& name : SceneResourceFiles(settings, preview)) {
        RESFILE archive;
        if (!archive.Open((base + name).c_str()))
            return "\"" + name + "\" is damaged: not a complete resource archive (looked in " +
                   base + ")";
        for (uint32_t i = 0; i < archive.header.lumpCount; ++i) {
            void* data = nullptr;
            if (!archive.LoadData(static_cast<int>(i), &data))
                return "\"" + name + "\" is damaged: lump " + std::to_string(i) +
                       " cannot be read (looked in " + base + ")";
            delete[] static_cast<unsigned char*>(data);
        }
    }
    // Every archive is whole: name the first whose model or images do not decode.
    for (const std::string& name : SceneResourceFiles(settings, preview)) {
        if (!Decodes(base + name, name))
            return "\"" + name + "\" is damaged: an image or model in it cannot be decoded " +
                   "(looked in " + base + ")";
    }
    return "a resource in " + base + " is damaged or incomplete (present: " + checked + ")";
}
