// Programme loudness of rendered audio, as broadcasters measure it (ITU-R BS.1770): a
// K-weighting filter, mean square in 400 ms blocks, and the blocks gated so that pauses and
// fades do not pull the figure down. Used to keep the carol files at one level.
#pragma once

#include <vector>

namespace carols {

// Integrated loudness in LUFS of interleaved stereo samples at the given rate; -70 or less
// for silence or less than one block of sound.
double IntegratedLoudness(const std::vector<float>& stereo, int rate);

} // namespace carols
