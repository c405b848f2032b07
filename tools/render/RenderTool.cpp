/*
 * Takes the tool from its arguments to an exit code. Help, version and the preset list are
 * answered at once, a batch is passed on to renderBatch, and the remaining modes get a Run with
 * its own processor and output files. execute configures the processor, registers and checks the
 * outputs, then enters renderFile, renderDemo or drawCurve. Each of these writes all its results
 * first and commits them together just before reporting, so an earlier error returns with nothing
 * committed.
 */
#include "RenderTool.h"

#include "BatchRender.h"
#include "CommandLine.h"
#include "DemoSignal.h"
#include "FileRender.h"
#include "LevelPlot.h"
#include "ParameterText.h"
#include "PlotArea.h"
#include "PresetSettings.h"
#include "ProcessorSetup.h"
#include "ProgressBar.h"
#include "Renderer.h"
#include "SafeOutputFile.h"
#include "Summary.h"
#include "TransferCurve.h"

#include <memory>
#include <vector>

namespace vuskcomp::render
{

namespace
{

/** Every file the run will write, checked before any work and committed after it. */
class Outputs final
{
public:
    Outputs (const RenderOptions& optionsToUse) : options (optionsToUse) {}

    // Returns a pointer that this object keeps owning, or null for an empty File, meaning no such
    // output is wanted. Later additions move only the unique_ptrs, so pointers already handed out
    // stay valid.
    SafeOutputFile* add (const juce::File& file)
    {
        if (file == juce::File())
            return nullptr;

        files.push_back (std::make_unique<SafeOutputFile> (file));
        return files.back().get();
    }

    // Each output is checked against the inputs and the other outputs: with two inputs and three
    // outputs, every check gets four protected files.
    juce::String check()
    {
        juce::Array<juce::File> inputs;
        if (options.inputFile != juce::File())
            inputs.add (options.inputFile);
        if (options.stateInFile != juce::File())
            inputs.add (options.stateInFile);

        for (const auto& file : files)
        {
            auto protectedFiles = inputs;
            for (const auto& other : files)
                if (other != file)
                    protectedFiles.add (other->getTarget());

            if (auto error = file->check (options.force, protectedFiles); error.isNotEmpty())
                return error;
        }

        return {};
    }

    // Commits in the order of the add calls and stops at the first error; files before it are
    // already committed by then.
    juce::String commitAll()
    {
        for (const auto& file : files)
            if (auto error = file->commit (options.force); error.isNotEmpty())
                return error;

        return {};
    }

private:
    // Held by reference: the options must outlive this object.
    const RenderOptions& options;
    std::vector<std::unique_ptr<SafeOutputFile>> files;
};

// Serves one execute call, since execute registers the outputs again each time.
class Run final
{
public:
    Run (const RenderOptions& optionsToUse, std::ostream& outStream, std::ostream& errStream, int progressColumnsToUse)
        : options (optionsToUse), out (outStream), err (errStream), progressColumns (progressColumnsToUse), outputs (options)
    {
    }

    int execute()
    {
        // Settings before any file is opened or created: a typo should cost nothing.
        if (auto error = loadState (processor); error.isNotEmpty())
            return fail (error, exitFailure);

        // Applied after the state, so typed values win. Keeping the two steps apart gives each its
        // own exit code: a bad state file is a failure, a bad setting is bad usage.
        if (auto error = applySettings (processor.apvts, options.settings); error.isNotEmpty())
            return fail (error, exitBadUsage);

        audioOut = options.mode == RenderOptions::Mode::render ? outputs.add (options.outputFile) : nullptr;
        plotOut = outputs.add (options.plotFile);
        curveOut = outputs.add (options.curveFile);
        stateOut = outputs.add (options.stateOutFile);

        if (auto error = outputs.check(); error.isNotEmpty())
            return fail (error, exitFailure);

        // Of the modes that break out, only render gets here, because runRenderTool deals with the
        // others before it creates a Run.
        switch (options.mode)
        {
            case RenderOptions::Mode::demo:
                return renderDemo();
            case RenderOptions::Mode::curve:
                return drawCurve();
            case RenderOptions::Mode::render:
            case RenderOptions::Mode::batch:
            case RenderOptions::Mode::listPresets:
            case RenderOptions::Mode::help:
            case RenderOptions::Mode::version:
                break;
        }

        return renderFile();
    }

private:
    // Passes no typed settings, as execute applies those itself. Without a state file the
    // processor is left untouched.
    juce::String loadState (VuskCompAudioProcessor& target) const
    {
        return options.stateInFile != juce::File() ? configureProcessor (target, options.stateInFile, {}) : juce::String();
    }

    // Hands the code back so that a caller can report and leave in one statement.
    int fail (const juce::String& message, int code)
    {
        err << toolName << ": " << message << std::endl;
        return code;
    }

    int renderFile()
    {
        FileRenderResult result;
        {
            // The inner scope destroys the bar, and so wipes it, before an error or the summary is
            // printed.
            ProgressBar bar (err, progressColumns);
            // The qualified name is needed because this member function hides the free one.
            // audioOut must not be null here, so render mode relies on an output file being set.
            result = vuskcomp::render::renderFile (processor, options.inputFile, *audioOut,
                                                   { options.blockSize, options.compensateLatency }, plotOut != nullptr,
                                                   [&bar] (double done) { bar.update (done); });
        }

        if (result.error.isNotEmpty())
            return fail (result.error, exitFailure);

        if (auto error = writeExtras (result.history.get(), options.inputFile.getFileName()); error.isNotEmpty())
            return fail (error, exitFailure);

        if (auto error = outputs.commitAll(); error.isNotEmpty())
            return fail (error, exitFailure);

        out << "read:           " << options.inputFile.getFullPathName() << " (" << result.inputDescription << ")\n"
            << "wrote:          " << options.outputFile.getFullPathName() << " (" << result.outputDescription << ")\n"
            << "settings:       " << describeSettings (processor) << "\n"
            << formatSummary (result.stats, options.compensateLatency) << std::endl;

        // Warnings go to err, apart from the report on out, and do not change the exit code.
        for (const auto& warning : result.warnings)
            err << toolName << ": warning: " << warning << std::endl;

        return exitSuccess;
    }

    // Renders a generated signal in memory. The audio in the sink is not written to a file; the
    // results are the statistics and, if wanted, the plot and the state.
    int renderDemo()
    {
        constexpr double demoRate = 48000.0;
        const auto signal = makeDemoSignal (demoRate);
        BufferSource source (signal, demoRate);
        BufferSink sink;
        RenderStats stats;
        std::unique_ptr<LevelHistory> history;
        // Without a plot the renderer gets a null history and there is nothing to allocate.
        if (plotOut != nullptr)
            history = std::make_unique<LevelHistory> (demoRate, signal.getNumSamples());

        if (auto error = Renderer (processor, { options.blockSize, options.compensateLatency })
                             .render (source, sink, stats, history.get());
            error.isNotEmpty())
            return fail (error, exitFailure);

        if (auto error = writeExtras (history.get(), "demo"); error.isNotEmpty())
            return fail (error, exitFailure);

        if (auto error = outputs.commitAll(); error.isNotEmpty())
            return fail (error, exitFailure);

        out << formatDemoLine (stats) << std::endl;
        return exitSuccess;
    }

    int drawCurve()
    {
        juce::String error;
        // Gives any processor the measurement passes in the same state and typed settings as the
        // member processor, which here supplies only the caption and the saved state.
        const auto configure = [this] (VuskCompAudioProcessor& p) { return configureProcessor (p, options.stateInFile, options.settings); };
        const auto curves = measureTransferCurves (configure, error);
        if (error.isNotEmpty())
            return fail (error, exitFailure);

        const auto image = drawTransferCurves (curves, JucePlugin_Name " static transfer curve",
                                               "at " + settingsWithoutRatio() + "; steady 1 kHz sine at 48 kHz");
        const auto png = encodePng (image);

        if (error = curveOut->writeData (png.getData(), png.getSize()); error.isNotEmpty())
            return fail (error, exitFailure);

        if (error = writeExtras (nullptr, {}); error.isNotEmpty())
            return fail (error, exitFailure);

        if (error = outputs.commitAll(); error.isNotEmpty())
            return fail (error, exitFailure);

        out << "wrote " << options.curveFile.getFullPathName() << std::endl;
        return exitSuccess;
    }

    // Splits the description at its commas and drops one part: "Input 28.0 dB, Ratio 4, Output 0.0
    // dB" becomes "Input 28.0 dB, Output 0.0 dB". This relies on no setting's text containing a
    // comma.
    juce::String settingsWithoutRatio()
    {
        juce::StringArray all, parts;
        all.addTokens (describeSettings (processor), ",", {});
        // Splitting leaves a space before each later part, which would defeat the startsWith test
        // below.
        all.trim();

        for (const auto& part : all)
            if (! part.startsWith ("Ratio "))
                parts.add (part);

        return parts.joinIntoString (", ");
    }

    /** The plot and the saved state, into their temporary files. */
    juce::String writeExtras (const LevelHistory* history, const juce::String& sourceName)
    {
        if (plotOut != nullptr && history != nullptr)
        {
            const auto png = encodePng (drawLevelPlot (*history, JucePlugin_Name ": " + sourceName, describeSettings (processor)));
            if (auto error = plotOut->writeData (png.getData(), png.getSize()); error.isNotEmpty())
                return error;
        }

        if (stateOut != nullptr)
        {
            // Taken from the member processor, so the blob holds the loaded state with the typed
            // settings on top.
            const auto blob = saveState (processor);
            if (auto error = stateOut->writeData (blob.getData(), blob.getSize()); error.isNotEmpty())
                return error;
        }

        return {};
    }

    // Declared before outputs, which is constructed from it; members are initialised in order of
    // declaration.
    const RenderOptions& options;
    std::ostream& out;
    std::ostream& err;
    const int progressColumns;
    VuskCompAudioProcessor processor;
    Outputs outputs;
    // These four point into outputs and own nothing. Each stays null when its file is not wanted.
    SafeOutputFile* audioOut = nullptr;
    SafeOutputFile* plotOut = nullptr;
    SafeOutputFile* curveOut = nullptr;
    SafeOutputFile* stateOut = nullptr;
};
} // namespace

int runRenderTool (const juce::StringArray& arguments, const juce::File& workingDirectory, std::ostream& out,
                   std::ostream& err, int progressColumns)
{
    const auto parsed = parseCommandLine (arguments, workingDirectory);

    if (! parsed.options.has_value())
    {
        err << toolName << ": " << parsed.error << std::endl;
        return exitBadUsage;
    }

    // This mode and the next two return before a Run exists, so no processor is created for them
    // here.
    if (parsed.options->mode == RenderOptions::Mode::help)
    {
        out << usageText();
        return exitSuccess;
    }

    if (parsed.options->mode == RenderOptions::Mode::listPresets)
    {
        out << presetListText();
        return exitSuccess;
    }

    if (parsed.options->mode == RenderOptions::Mode::version)
    {
        // The plug-in's own version, as its build defines it.
        out << toolName << " " << JucePlugin_VersionString << " (" JucePlugin_Name ")" << std::endl;
        return exitSuccess;
    }

    if (parsed.options->mode == RenderOptions::Mode::batch)
        return renderBatch (*parsed.options, out, err, progressColumns);

    // The temporary Run lives until execute returns, and parsed outlives it, so its reference to
    // the options stays valid.
    return Run (*parsed.options, out, err, progressColumns).execute();
}

} // namespace vuskcomp::render
