// The baker's carol step: the melodies under CONTENTDIR/carols become the carol MIDI files.
#include "BakeSteps.h"

#include "BakeCarols.h"

namespace bake {

bool BakeCarolFiles(const BakeContext& context, std::string* error) {
    std::string message;
    if (carols::BakeCarols(context.contentDir + "/carols", context.outDir, message))
        return true;
    if (error != nullptr)
        *error = message;
    return false;
}

} // namespace bake
