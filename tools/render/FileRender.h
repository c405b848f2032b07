#pragma once

#include "LevelHistory.h"
#include "Renderer.h"
#include "SafeOutputFile.h"

#include <memory>

namespace vuskcomp::render
{

/** One input file rendered into one checked output, not yet committed. */
struct FileRenderResult final
{
    juce::String error;         // empty on success
    juce::StringArray warnings; // the file is written, but the listener should know
    RenderStats stats;
    juce::String inputDescription, outputDescription; // "24-bit WAV, 48000 Hz, stereo"
    std::unique_ptr<LevelHistory> history;            // when asked for
};

/** Reads the input, renders it through the configured processor into the output's
    temporary file and finishes that file, reporting the system's reason when writing
    fails. The caller commits the output. */
FileRenderResult renderFile (VuskCompAudioProcessor& processor, const juce::File& input, SafeOutputFile& output,
                             Renderer::Config config, bool keepHistory, const Renderer::ProgressCallback& progress = {});

} // namespace vuskcomp::render
