/*
 * Turns an argument list into RenderOptions or a single error message. The parser walks the
 * arguments once and sorts them into flags, options with values and positional file names;
 * checkMode() then picks the mode and rejects combinations that do not fit together. The first
 * error ends the walk and no options are returned with it. A preset's settings are kept apart
 * until the end and then placed before the typed ones, so whoever applies the list in order lets
 * the typed ones win.
 */
#include "CommandLine.h"

#include "Parameters.h"
#include "PresetSettings.h"

namespace vuskcomp::render
{

namespace
{
// Ties an option as typed to the parameter it sets. A new row in the table below is enough for the
// parser to accept another parameter, because takesValue() and applyValue() both look it up there;
// the help text is separate.
struct ParameterOption final
{
    const char* optionName;
    const char* parameterId;
};

// The command line speaks the faceplate's language; "--in" is the IN switch ("active").
constexpr ParameterOption parameterOptions[] {
    { "--input", ID::input },
    { "--output", ID::output },
    { "--attack", ID::attack },
    { "--release", ID::release },
    { "--ratio", ID::ratio },
    { "--mix", ID::mix },
    { "--trim", ID::trim },
    { "--in", ID::active },
};

// The match is exact and case-sensitive. The result points into the static table, so it stays
// valid; null means the name is not a parameter option, which takesValue() and applyValue() use as
// a test.
const ParameterOption* findParameterOption (const juce::String& name)
{
    for (const auto& option : parameterOptions)
        if (name == option.optionName)
            return &option;
    return nullptr;
}

// Decides whether readOption() may use up the following argument. A name added to the list also
// needs a branch in applyValue(), whose last branch treats whatever is left over as --curve.
bool takesValue (const juce::String& name)
{
    static const juce::StringArray fileOrNumberOptions { "--state", "--save-state", "--block", "--plot", "--curve",
                                                         "--out-dir", "--jobs", "--preset" };
    return findParameterOption (name) != nullptr || fileOrNumberOptions.contains (name);
}

// A name added here needs a branch in applyFlag() as well, where whatever is left over, now --help
// and -h, turns on the help.
bool isFlag (const juce::String& name)
{
    static const juce::StringArray flags { "--no-latency-comp", "--force", "--demo", "--help", "-h", "--version",
                                           "--list-presets" };
    return flags.contains (name);
}

/** A whole decimal number and nothing else; "12x", "1e3" and "" are not block sizes. */
std::optional<int> strictInteger (const juce::String& text)
{
    const auto trimmed = text.trim();
    // Nine digits make at most 999999999, which fits an int, so the conversion cannot overflow.
    // Signs are refused along with letters, while blanks around the number and leading zeros pass:
    // " 0512" reads as 512.
    if (trimmed.isEmpty() || trimmed.length() > 9 || ! trimmed.containsOnly ("0123456789"))
        return std::nullopt;
    return trimmed.getIntValue();
}

// Reads one command line and is meant for a single parse() call, since the members gather state as
// it goes. The argument list is held by reference and must outlive the parser.
class Parser final
{
public:
    Parser (const juce::StringArray& argumentsToRead, const juce::File& workingDirectoryToUse)
        : arguments (argumentsToRead), workingDirectory (workingDirectoryToUse)
    {
    }

    ParsedCommandLine parse()
    {
        bool optionsEnded = false;

        for (int i = 0; i < arguments.size() && error.isEmpty(); ++i)
        {
            // A lone "-", a second "--" and anything that looks like a negative number are
            // positional. The -6 in "--output -6" does not come through here, because readOption()
            // has already used it and returned its index.
            auto argument = arguments[i];

            // After "--" a name may start with a dash.
            if (argument == "--" && ! optionsEnded)
                optionsEnded = true;
            else if (! optionsEnded && argument.startsWith ("-") && argument.length() > 1 && ! looksLikeNumber (argument))
                i = readOption (argument, i);
            else
                positional.add (argument);
        }

        // Runs after the whole line has been read, so the options can be judged together whatever
        // their order.
        if (error.isEmpty())
            checkMode();

        // Settings given by hand override the preset's, wherever they stand on the line.
        options.settings.insert (options.settings.begin(), presetSettings.begin(), presetSettings.end());

        if (error.isNotEmpty())
            return { std::nullopt, error };

        return { options, {} };
    }

private:
    // Looks only at the character after the dash, which the caller has already found: "-3" and
    // "-.5" count as numbers, "-take3.wav" does not and needs "--" before it.
    static bool looksLikeNumber (const juce::String& text)
    {
        return text.length() > 1 && (juce::CharacterFunctions::isDigit (text[1]) || text[1] == '.');
    }

    // An absolute path comes back as it is; only a relative one is joined to the working
    // directory.
    juce::File resolve (const juce::String& path) const
    {
        return workingDirectory.getChildFile (path);
    }

    /** Returns the index of the last argument it used. */
    int readOption (const juce::String& argument, int index)
    {
        // Splits at the first '=' only, so "--plot=a=b.png" gives the name "--plot" and the value
        // "a=b.png". Without '=' the whole argument is the name.
        auto name = argument.upToFirstOccurrenceOf ("=", false, false);
        std::optional<juce::String> value;

        // "--input=" yields an empty value, which differs from no value: the next argument is then
        // left alone.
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

        // The next argument is taken even if it starts with a dash, as negative levels need. The
        // raised index goes back to parse(), whose loop continues after the value.
        if (! value.has_value())
        {
            if (index + 1 >= arguments.size())
            {
                error = name + " needs a value";
                return index;
            }
            value = arguments[++index];
        }

        // Giving an option twice is an error, not a case of the last one winning, and "--input 30
        // --input=40" counts as twice because only the name is compared. Flags return earlier and
        // may be repeated, since setting one again changes nothing.
        if (! seen.contains (name))
            seen.add (name);
        else
            error = name + " is given twice";

        if (error.isEmpty())
            applyValue (name, *value);

        return index;
    }

    // The flags that choose a mode are only noted here; checkMode() weighs them against each other
    // once the line is complete.
    void applyFlag (const juce::String& name)
    {
        if (name == "--no-latency-comp")
            options.compensateLatency = false;
        else if (name == "--force")
            options.force = true;
        else if (name == "--demo")
            demo = true;
        else if (name == "--version")
            version = true;
        else if (name == "--list-presets")
            listPresets = true;
        else
            help = true;
    }

    // The order of the branches matters. Parameter options leave first with their text
    // unconverted, then the options with rules of their own, so that everything reaching the lower
    // half names a file or folder and shares the checks there.
    void applyValue (const juce::String& name, const juce::String& value)
    {
        if (const auto* parameter = findParameterOption (name))
        {
            options.settings.push_back ({ parameter->optionName, parameter->parameterId, value });
            return;
        }

        if (name == "--block")
        {
            // Text that is no number and a number out of range share one message: 1 and 65536
            // pass, while 0, 65537 and "12x" do not.
            const auto blockSize = strictInteger (value);
            if (! blockSize.has_value() || *blockSize < minBlockSize || *blockSize > maxBlockSize)
                error = "--block must be a whole number of samples from " + juce::String (minBlockSize) + " to " + juce::String (maxBlockSize) + ", got '" + value + "'";
            else
                options.blockSize = *blockSize;
            return;
        }

        if (name == "--preset")
        {
            // The settings wait in presetSettings because the typed ones may already be in
            // options.settings: in "--ratio 8 --preset NAME" the ratio comes first on the line but
            // has to end up last in the list.
            if (const auto* preset = presets::findFactoryPreset (value))
            {
                options.presetName = preset->name;
                presetSettings = settingsOf (*preset);
            }
            else
            {
                error = "no factory preset '" + value + "' (--list-presets names them)";
            }
            return;
        }

        if (name == "--jobs")
        {
            // Refusing 0 matters beyond the range: options.jobs keeps 0 for "not given", and
            // checkMode() relies on that to notice --jobs without --out-dir.
            const auto jobs = strictInteger (value);
            if (! jobs.has_value() || *jobs < 1 || *jobs > maxJobs)
                error = "--jobs must be a whole number from 1 to " + juce::String (maxJobs) + ", got '" + value + "'";
            else
                options.jobs = *jobs;
            return;
        }

        // Stops "--plot=" and names made of blanks before a path is built from them.
        if (value.trim().isEmpty())
        {
            error = name + " needs a file name";
            return;
        }

        // The extension test below ignores case, so "curve.PNG" is accepted too.
        const auto file = resolve (value);

        // The pictures are PNG whatever the name says; a name that says otherwise is a mistake.
        if ((name == "--plot" || name == "--curve") && ! file.hasFileExtension ("png"))
        {
            error = name + " writes a PNG picture; name it .png, got '" + value + "'";
            return;
        }

        if (name == "--out-dir")
            options.outputDir = file;
        else if (name == "--state")
            options.stateInFile = file;
        else if (name == "--save-state")
            options.stateOutFile = file;
        else if (name == "--plot")
            options.plotFile = file;
        else
            options.curveFile = file;
    }

    // The order sets the precedence: help wins over version, and both win over --list-presets.
    // These three return before the other checks, so "--help --jobs 4" shows the help, but an
    // error found while reading, such as an unknown option, has already kept this method from
    // running.
    void checkMode()
    {
        if (help || version)
        {
            options.mode = help ? RenderOptions::Mode::help : RenderOptions::Mode::version;
            return;
        }

        if (listPresets)
        {
            options.mode = RenderOptions::Mode::listPresets;
            return;
        }

        if (options.presetName.isNotEmpty() && options.stateInFile != juce::File())
        {
            error = "--preset and --state both give every setting; use one of them";
            return;
        }

        // A default-constructed File means that the option was not given.
        const bool curve = options.curveFile != juce::File();
        const bool batch = options.outputDir != juce::File();

        if (options.jobs != 0 && ! batch)
        {
            error = "--jobs needs --out-dir";
            return;
        }

        if (batch)
        {
            checkBatch (curve);
            return;
        }

        if (demo && curve)
        {
            error = "--demo and --curve cannot be combined";
            return;
        }

        // Only one of the two can be set by now, so testing one is enough to tell them apart
        // below. --plot remains allowed with --demo.
        if (demo || curve)
        {
            options.mode = demo ? RenderOptions::Mode::demo : RenderOptions::Mode::curve;

            if (! positional.isEmpty())
                error = juce::String (demo ? "--demo" : "--curve") + " takes no input or output file, got '" + positional[0] + "'";
            else if (curve && options.plotFile != juce::File())
                error = "--plot cannot be combined with --curve";
            return;
        }

        // A plain render takes exactly two names and keeps the default mode, so nothing sets it
        // here. With "a.wav b.wav c.wav" the message quotes c.wav, the first name too many.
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

    // One input is enough for a batch. The mode and the list of inputs are filled in only when no
    // conflict was found, and the inputs keep their typed order, which the batch uses for its
    // report.
    void checkBatch (bool curve)
    {
        if (demo || curve)
            error = juce::String (demo ? "--demo" : "--curve") + " cannot be combined with --out-dir";
        else if (options.plotFile != juce::File())
            error = "--plot draws one file; it cannot be combined with --out-dir";
        else if (positional.isEmpty())
            error = "missing input files (usage: vuskcomp-render --out-dir DIR IN...)";
        else
        {
            options.mode = RenderOptions::Mode::batch;
            for (const auto& name : positional)
                options.inputFiles.add (resolve (name));
        }
    }

    const juce::StringArray& arguments;
    const juce::File workingDirectory;
    RenderOptions options;
    // positional keeps names as typed until the mode is known, because their meaning depends on
    // it: input and output, or inputs only. seen holds the names of options that took a value.
    juce::StringArray positional, seen;
    // Empty means that all is well so far; the walk, the duplicate check and the mode check each
    // test it before going on.
    juce::String error;
    std::vector<ParameterSetting> presetSettings;
    bool demo = false, help = false, version = false, listPresets = false;
};
} // namespace

// Each call gets a fresh parser, so nothing carries over from one command line to the next.
ParsedCommandLine parseCommandLine (const juce::StringArray& arguments, const juce::File& workingDirectory)
{
    return Parser (arguments, workingDirectory).parse();
}

// Limits and defaults are written out by hand in the text, so a change to minBlockSize,
// maxBlockSize, maxJobs or the defaults in RenderOptions has to be made here as well. The preset
// list is inserted at run time.
juce::String usageText()
{
    // Neighbouring literals are joined at compile time, which works only while JucePlugin_Name is
    // itself a string literal.
    return "usage: vuskcomp-render IN OUT [settings] [options]\n"
           "       vuskcomp-render --out-dir DIR IN... [settings] [options]\n"
           "       vuskcomp-render --demo [settings] [--plot PNG]\n"
           "       vuskcomp-render --curve PNG [settings]\n"
           "       vuskcomp-render --help | --version\n"
           "\n"
           "Runs the " JucePlugin_Name " compressor over WAV, AIFF or FLAC files, mono or\n"
           "stereo. The output keeps the input's sample rate, channels and bit depth, and\n"
           "lines up with the input sample for sample. WAV input may be PCM or 32-bit\n"
           "float. A WAV written to a pipe, whose header cannot give its length, is read\n"
           "to the end of its data; a file cut off part-way is rendered as far as it goes,\n"
           "with a warning. Options take their value as the next argument or after '='\n"
           "(--input=30).\n"
           "\n"
           "settings (with --out-dir, for every file):\n"
           "  --input dB        drive into the compressor, 0 to 60 (default 28)\n"
           "  --output dB       output level, -24 to 24 (default 0)\n"
           "  --attack us       attack time in microseconds, 20 to 800 (default 450)\n"
           "  --release ms      release time in milliseconds, 50 to 1100 (default 450)\n"
           "  --ratio R         4, 8, 12, 20 or ALL (default 4)\n"
           "  --mix %           share of the compressed signal, 0 to 100 (default 100)\n"
           "  --trim on|off     automatic output trim (default on)\n"
           "  --in on|off       IN switch; off passes the input through (default on)\n"
           "  --state FILE      start from a saved state (settings given here still apply)\n"
           "  --preset NAME     start from a factory preset (settings given here still\n"
           "                    apply); --list-presets names them\n"
           "  --save-state FILE save the settings used\n"
           "\n"
           "output:\n"
           "  --force           replace existing output files\n"
           "  --out-dir DIR     render every IN into the folder DIR, under its own name\n"
           "  --jobs N          with --out-dir, files rendered at once, 1 to 64\n"
           "                    (default: the number of processor cores)\n"
           "  --plot PNG        picture of input level, output level and gain reduction\n"
           "  --curve PNG       picture of the static transfer curve at every ratio\n"
           "\n"
           "processing:\n"
           "  --block N         longest block handed to the processor, 1 to 65536\n"
           "                    samples (default 512); blocks also end every 5 ms,\n"
           "                    where gain reduction is read, so its figures do not\n"
           "                    depend on N\n"
           "  --no-latency-comp keep the processor's delay of 49 samples: the output\n"
           "                    starts 49 samples late and is 49 samples longer\n"
           "\n"
           "other:\n"
           "  --demo            render a built-in drum-like signal and print one line\n"
           "  --list-presets    list the factory presets with their settings\n"
           "  --help, -h        show this text\n"
           "  --version         show the version\n"
           "  --                end of options: every later argument is a file name\n"
           "\n"
           "files:\n"
           "  Inputs are never written over, whatever path leads to them. An existing\n"
           "  output is replaced only with --force, and only a regular file or, through a\n"
           "  symbolic link, the link's target; a replaced file keeps its permissions.\n"
           "  Anything else at an output path (a folder, a device, a link that leads\n"
           "  nowhere) is refused. Each output is written to a hidden temporary file\n"
           "  beside it and renamed over it once complete; a failed or interrupted run\n"
           "  (Ctrl-C, SIGTERM, SIGHUP) removes the temporary file and leaves an existing\n"
           "  output untouched. With --out-dir, each file gets one summary line and a\n"
           "  total follows; a file that fails is reported and the others still render.\n"
           "\n" +
           presetNamesText() +
           "\n"
           "exit status:\n"
           "  0  every file was rendered (warnings, such as clipping, go to standard\n"
           "     error)\n"
           "  1  a file could not be read or written, or was refused; with --out-dir,\n"
           "     at least one file failed\n"
           "  2  the command line is wrong\n"
           "\n"
           "examples:\n"
           "  vuskcomp-render drums.wav drums-comp.wav --input 40 --ratio 8 --mix 60\n"
           "  vuskcomp-render vocal.flac vocal-comp.flac --attack 20 --plot vocal.png\n"
           "  vuskcomp-render --out-dir mastered --state bus.state --jobs 4 *.wav\n"
           "  vuskcomp-render --curve curve.png --ratio ALL\n"
           "  vuskcomp-render --demo --in off\n"
           "  vuskcomp-render -- -take3.wav take3-comp.wav\n";
}

} // namespace vuskcomp::render
