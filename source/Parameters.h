#pragma once

#include <juce_audio_processors/juce_audio_processors.h>

namespace vuskcomp
{

/** The parameter IDs, spelt once. Code names a parameter through these, so a misspelt ID
    fails to compile instead of reading nothing. */
namespace ID
{
inline constexpr const char* input = "input";
inline constexpr const char* output = "output";
inline constexpr const char* attack = "attack";
inline constexpr const char* release = "release";
inline constexpr const char* ratio = "ratio";
inline constexpr const char* mix = "mix";
inline constexpr const char* trim = "trim";
inline constexpr const char* active = "active";
} // namespace ID

/** The ratio choices, shared by the "ratio" parameter and the editor's ratio buttons. */
const juce::StringArray& ratioNames();

/** The eight parameters, typed, in host order. Found once in the parameter tree, so the
    audio thread reads them without looking anything up by name. */
struct Parameters final
{
    juce::AudioParameterFloat& input;
    juce::AudioParameterFloat& output;
    juce::AudioParameterFloat& attack;
    juce::AudioParameterFloat& release;
    juce::AudioParameterChoice& ratio;
    juce::AudioParameterFloat& mix;
    juce::AudioParameterBool& trim;
    juce::AudioParameterBool& active;

    /** The parameters of a tree built from createParameterLayout(). */
    static Parameters in (const juce::AudioProcessorValueTreeState& tree);

    // Reads for the audio thread. A host can hand a parameter NaN (JUCE's wrappers pass it
    // on), so each value is read once, and a non-finite one reads as the default; the
    // result is always within the parameter's range.
    static float plainValue (const juce::AudioParameterFloat&) noexcept;
    static int index (const juce::AudioParameterChoice&) noexcept;
    static bool isOn (const juce::AudioParameterBool&) noexcept;
};

/** The layout as the host sees it: the eight parameters in host order. */
juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout();

} // namespace vuskcomp
