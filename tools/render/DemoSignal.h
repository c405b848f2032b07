#pragma once

#include <juce_audio_basics/juce_audio_basics.h>

namespace vuskcomp::render
{

/** Four seconds of a stereo drum-like loop at 120 BPM (kick, snare, hats), generated, so
    the demo needs no file. Always the same samples for the same rate; peaks near -3 dBFS. */
juce::AudioBuffer<float> makeDemoSignal (double sampleRate);

inline constexpr double demoSeconds = 4.0;

} // namespace vuskcomp::render
