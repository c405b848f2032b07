/*
 * Holds the table of checks the harness can run, each with its name, description and function, and
 * two helpers the checks share. createPrepared hands a check an instance that is ready to process,
 * and pumpMessages lets pending message-thread work run in the middle of a check.
 */
#include "Checks.h"

#include <juce_events/juce_events.h>

namespace vuskcomp::harness
{

// On failure this records the host's error text and returns null, so a caller just returns without
// reporting it again.
std::unique_ptr<juce::AudioPluginInstance> CheckContext::createPrepared (double sampleRate, int blockSize,
                                                                         int numChannels)
{
    juce::String error;
    auto instance = host.createPrepared (sampleRate, blockSize, numChannels, error);

    if (instance == nullptr)
        outcome.fail ("could not create a prepared instance at " + juce::String (sampleRate) + " Hz / " + juce::String (blockSize) + ": " + error);

    return instance;
}

// Built on the first call; the reference stays valid for the rest of the run. The "oversized"
// entry, the one with the extra flag, is started by name from checkReconfigure, so both places
// must use the same name.
const std::vector<CheckInfo>& getAllChecks()
{
    static const std::vector<CheckInfo> checks {
        { "identity", "name, programs, MIDI, the eight parameters, latency", checkIdentity },
        { "layouts", "mono and stereo accepted, other layouts refused", checkLayouts },
        { "processing", "every rate and block size with noise, silence, squares and a NaN burst", checkProcessing },
        { "reconfigure", "rate and block size changes without release, oversized blocks", checkReconfigure },
        { "automation", "every parameter every 32 samples; changes from another thread", checkAutomation },
        { "state", "round trip, identical re-save, garbage blobs", checkState },
        { "editor", "open and close, with audio running, restore with the editor open", checkEditor },
        { "realtime", "no allocation, lock, sleep or yield inside processBlock", checkRealtime },
        { "latency", "an impulse comes out exactly the reported latency later", checkLatency },
        { "presetload", "a VST3 preset loaded under a host lock that restartComponent takes too", checkSetStateLocking },
        { "presets", "every factory preset file applies its values; damaged files change nothing", checkPresets },
        { "oversized", "blocks larger than announced (run by reconfigure in a child process)", checkOversized, true },
    };
    return checks;
}

void pumpMessages (int milliseconds)
{
    // Blocks for the given time while messages are dispatched, so it belongs on the message
    // thread.
    juce::MessageManager::getInstance()->runDispatchLoopUntil (milliseconds);
}

} // namespace vuskcomp::harness
