#pragma once

#include <juce_core/juce_core.h>

#include <optional>
#include <vector>

namespace vuskcomp::render
{

/** One knob or switch setting as typed on the command line; the text is checked and
    converted by the parameter itself (see ParameterText). */
struct ParameterSetting final
{
    juce::String optionName;  // "--input"
    juce::String parameterId; // "input"
    juce::String text;        // "30"
};

struct RenderOptions final
{
    enum class Mode
    {
        render, // IN -> OUT
        batch,  // IN... -> DIR
        demo,   // built-in signal, one summary line
        curve,  // static transfer curve picture
        listPresets,
        help,
        version
    };

    Mode mode = Mode::render;
    juce::File inputFile, outputFile;
    juce::Array<juce::File> inputFiles;     // --out-dir: every input, in the order given
    juce::File outputDir;                   // --out-dir
    int jobs = 0;                           // --jobs; 0 for the number of cores
    juce::File plotFile;                    // --plot, empty when not asked for
    juce::File curveFile;                   // --curve
    juce::File stateInFile;                 // --state
    juce::File stateOutFile;                // --save-state
    juce::String presetName;                // --preset, the factory preset's own name
    std::vector<ParameterSetting> settings; // a preset's first, then those given, which win
    int blockSize = 512;
    bool compensateLatency = true;
    bool force = false;
};

/** Either the options or the reason they could not be read. */
struct ParsedCommandLine final
{
    std::optional<RenderOptions> options;
    juce::String error;
};

inline constexpr int minBlockSize = 1;
inline constexpr int maxBlockSize = 65536;
inline constexpr int maxJobs = 64;

/** Reads the arguments (without the program name). Relative paths are resolved against
    workingDirectory. Checks the shape of the command line only; parameter values are
    checked against the parameters when they are applied. */
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory);

juce::String usageText();

} // namespace vuskcomp::render
