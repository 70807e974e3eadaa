#include "Writers.h"

#include "assets/ResWriter.h"
#include "assets/TGAWriter.h"
#include "model/MS3DWriter.h"

#include <sndfile.h>

#include <memory>

namespace bake {

namespace {

constexpr uint32_t kLumpTGA = 1;

bool AddImage(ResWriter& archive, const PackageImage& image, std::string* error) {
    std::vector<unsigned char> tga =
        EncodeTGA(image.image.ToBytes(image.withAlpha), uint32_t(image.image.width()),
                  uint32_t(image.image.height()), image.withAlpha ? 32 : 24, true);
    if (tga.empty()) {
        *error = "an image could not be encoded as TGA";
        return false;
    }
    archive.AddLump(std::move(tga), kLumpTGA, image.alphaMode);
    return true;
}

bool Finish(const ResWriter& archive, const std::string& path, std::string* error) {
    if (!archive.WriteFile(path)) {
        *error = "cannot write " + path;
        return false;
    }
    return true;
}

struct SndfileCloser {
    void operator()(SNDFILE* f) const { sf_close(f); }
};

} // namespace

bool WriteModelPackage(const std::string& path, const ModelPackage& package, std::string* error) {
    std::vector<unsigned char> model;
    std::string why;
    if (!EncodeMS3D(package.model, &model, &why)) {
        *error = "model for " + path + ": " + why;
        return false;
    }
    ResWriter archive;
    archive.AddLump(std::move(model), 0, 0);
    for (const PackageImage& image : package.textures)
        if (!AddImage(archive, image, error))
            return false;
    return Finish(archive, path, error);
}

bool WriteImagePackage(const std::string& path, const std::string& note,
                       const std::vector<PackageImage>& images, std::string* error) {
    ResWriter archive;
    archive.AddLump(std::vector<unsigned char>(note.begin(), note.end()), 0, 0);
    for (size_t k = 1; k < images.size(); ++k)
        if (!AddImage(archive, images[k], error))
            return false;
    return Finish(archive, path, error);
}

bool WriteWav(const std::string& path, const Sound& sound, std::string* error) {
    SF_INFO info{};
    info.samplerate = sound.rate;
    info.channels = 1;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    std::unique_ptr<SNDFILE, SndfileCloser> file(sf_open(path.c_str(), SFM_WRITE, &info));
    if (!file) {
        *error = "cannot write " + path + ": " + sf_strerror(nullptr);
        return false;
    }
    // Clip explicitly rather than wrap: the generators stay within [-1, 1] anyway.
    sf_command(file.get(), SFC_SET_CLIPPING, nullptr, SF_TRUE);
    sf_count_t n = sf_count_t(sound.samples.size());
    if (sf_write_float(file.get(), sound.samples.data(), n) != n) {
        *error = "short write to " + path;
        return false;
    }
    return true;
}

} // namespace bake
