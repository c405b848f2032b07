#include "CommandLine.h"

namespace vuskrender
{
namespace
{
struct ParameterOption final
{
    const char* optionName;
    const char* parameterId;
};

// The command line speaks the faceplate's language; "--in" is the IN switch ("active").
constexpr ParameterOption parameterOptions[] {
    { "--input", "input" },   { "--output", "output" }, { "--attack", "attack" }, { "--release", "release" },
    { "--ratio", "ratio" },   { "--mix", "mix" },       { "--trim", "trim" },     { "--in", "active" },
};

const ParameterOption* findParameterOption (const juce::String& name)
{
    for (const auto& option : parameterOptions)
        if (name == option.optionName)
            return &option;
    return nullptr;
}

bool takesValue (const juce::String& name)
{
    static const juce::StringArray fileOrNumberOptions { "--state", "--save-state", "--block", "--plot", "--curve" };
    return findParameterOption (name) != nullptr || fileOrNumberOptions.contains (name);
}

bool isFlag (const juce::String& name)
{
    static const juce::StringArray flags { "--no-latency-comp", "--force", "--demo", "--help", "-h" };
    return flags.contains (name);
}

/** A whole decimal number and nothing else; "12x", "1e3" and "" are not block sizes. */
std::optional<int> strictInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.getIntValue();
}

class Parser final
{
public:
    Parser (const juce::StringArray& argumentsToRead, const juce::File& workingDirectoryToUse)
        : arguments (argumentsToRead), workingDirectory (workingDirectoryToUse)
    {
    }

    ParsedCommandLine parse()
    {
        for (int i = 0; i < arguments.size() && error.isEmpty(); ++i)
        {
            auto argument = arguments[i];

            if (argument.startsWith ("-") && argument.length() > 1 && ! looksLikeNumber (argument))
                i = readOption (argument, i);
            else
                positional.add (argument);
        }

        if (error.isEmpty())
            checkMode();

        if (error.isNotEmpty())
            return { std::nullopt, error };

        return { options, {} };
    }

private:
    static bool looksLikeNumber (const juce::String& text)
    {
        return text.length() > 1 && (juce::CharacterFunctions::isDigit (text[1]) || text[1] == '.');
    }

    juce::File resolve (const juce::String& path) const
    {
        return workingDirectory.getChildFile (path);
    }

    /** Returns the index of the last argument it used. */
    int readOption (const juce::String& argument, int index)
    {
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        std::optional<juce::String> value;

        if (argument.containsChar ('='))
            value = argument.fromFirstOccurrenceOf ("=", false, false);

        if (isFlag (name))
        {
            if (value.has_value())
                error = name + " takes no value";
            else
                applyFlag (name);
            return index;
        }

        if (! takesValue (name))
        {
            error = "unknown option " + name + " (see --help)";
            return index;
        }

        if (! value.has_value())
        {
            if (index + 1 >= arguments.size())
            {
                error = name + " needs a value";
                return index;
            }
            value = arguments[++index];
        }

        if (! seen.contains (name))
            seen.add (name);
        else
            error = name + " is given twice";

        if (error.isEmpty())
            applyValue (name, *value);

        return index;
    }

    void applyFlag (const juce::String& name)
    {
        if (name == "--no-latency-comp")
            options.compensateLatency = false;
        else if (name == "--force")
            options.force = true;
        else if (name == "--demo")
            demo = true;
        else
            help = true;
    }

    void applyValue (const juce::String& name, const juce::String& value)
    {
        if (const auto* parameter = findParameterOption (name))
        {
            options.settings.push_back ({ parameter->optionName, parameter->parameterId, value });
            return;
        }

        if (name == "--block")
        {
            const auto blockSize = strictInteger (value);
            if (! blockSize.has_value() || *blockSize < minBlockSize || *blockSize > maxBlockSize)
                error = "--block must be a whole number of samples from " + juce::String (minBlockSize) + " to "
                      + juce::String (maxBlockSize) + ", got '" + value + "'";
            else
                options.blockSize = *blockSize;
            return;
        }

        if (value.trim().isEmpty())
        {
            error = name + " needs a file name";
            return;
        }

        const auto file = resolve (value);

        if (name == "--state")
            options.stateInFile = file;
        else if (name == "--save-state")
            options.stateOutFile = file;
        else if (name == "--plot")
            options.plotFile = file;
        else
            options.curveFile = file;
    }

    void checkMode()
    {
        if (help)
        {
            options.mode = RenderOptions::Mode::help;
            return;
        }

        const bool curve = options.curveFile != juce::File();

        if (demo && curve)
        {
            error = "--demo and --curve cannot be combined";
            return;
        }

        if (demo || curve)
        {
            options.mode = demo ? RenderOptions::Mode::demo : RenderOptions::Mode::curve;

            if (! positional.isEmpty())
                error = juce::String (demo ? "--demo" : "--curve") + " takes no input or output file, got '"
                      + positional[0] + "'";
            else if (curve && options.plotFile != juce::File())
                error = "--plot cannot be combined with --curve";
            return;
        }

        if (positional.size() < 2)
            error = positional.isEmpty() ? "missing input and output file (usage: vuskcomp-render IN OUT [options])"
                                         : "missing output file (usage: vuskcomp-render IN OUT [options])";
        else if (positional.size() > 2)
            error = "too many file names: '" + positional[2] + "' (usage: vuskcomp-render IN OUT [options])";
        else
        {
            options.inputFile = resolve (positional[0]);
            options.outputFile = resolve (positional[1]);
        }
    }

    const juce::StringArray& arguments;
    const juce::File workingDirectory;
    RenderOptions options;
    juce::StringArray positional, seen;
    juce::String error;
    bool demo = false, help = false;
};
} // namespace

ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    return Parser (arguments, workingDirectory).parse();
}

juce::String usageText()
{
    return "usage: vuskcomp-render IN OUT [options]\n"
           "       vuskcomp-render --demo [settings] [--plot PNG]\n"
           "       vuskcomp-render --curve PNG [settings]\n"
           "\n"
           "Runs the VUSK ZARA DEVAZ compressor over a WAV, AIFF or FLAC file (mono or stereo).\n"
           "The output keeps the input's sample rate, channels and bit depth, and lines up with\n"
           "the input sample for sample.\n"
           "\n"
           "settings:\n"
           "  --input dB        drive into the compressor, 0 to 60 (default 28)\n"
           "  --output dB       output level, -24 to 24 (default 0)\n"
           "  --attack us       attack time in microseconds, 20 to 800 (default 450)\n"
           "  --release ms      release time in milliseconds, 50 to 1100 (default 450)\n"
           "  --ratio R         4, 8, 12, 20 or ALL (default 4)\n"
           "  --mix %           share of the compressed signal, 0 to 100 (default 100)\n"
           "  --trim on|off     automatic output trim (default on)\n"
           "  --in on|off       IN switch; off passes the input through (default on)\n"
           "  --state FILE      start from a saved state (settings given here still apply)\n"
           "  --save-state FILE save the settings used\n"
           "\n"
           "options:\n"
           "  --block N         samples per processing block, 1 to 65536 (default 512)\n"
           "  --no-latency-comp keep the processor's delay instead of trimming it\n"
           "  --force           replace existing output files\n"
           "  --plot PNG        picture of input level, output level and gain reduction\n"
           "  --demo            render a built-in drum-like signal and print one line\n"
           "  --curve PNG       picture of the static transfer curve at every ratio\n";
}

} // namespace vuskrender
