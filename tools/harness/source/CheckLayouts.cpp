#include "BlockProcessing.h"
#include "Checks.h"
#include "ExpectedPlugin.h"
#include "Signals.h"

namespace vuskcomp::harness
{

namespace
{
using Set = juce::AudioChannelSet;

struct LayoutCase
{
    const char* name;
    Set in, out;
    bool vst3Accepts, lv2Accepts;
};

/** An LV2 plug-in declares a fixed set of ports, so the only layout an LV2 host can ask
    for is the declared stereo one; mono is a VST3 matter. A VST3 host, on the other hand,
    may switch any bus off and the plug-in cannot refuse (JUCE's wrapper then keeps the
    processor in a layout it supports and feeds it silence): that is checked by processing. */
std::vector<LayoutCase> layoutCases()
{
    return {
        { "mono->mono", Set::mono(), Set::mono(), true, false },
        { "stereo->stereo", Set::stereo(), Set::stereo(), true, true },
        { "mono->stereo", Set::mono(), Set::stereo(), false, false },
        { "stereo->mono", Set::stereo(), Set::mono(), false, false },
        { "disabled->stereo", Set::disabled(), Set::stereo(), true, false },
        { "stereo->disabled", Set::stereo(), Set::disabled(), true, false },
        { "disabled->disabled", Set::disabled(), Set::disabled(), true, false },
        { "5.1->5.1", Set::create5point1(), Set::create5point1(), false, false },
        { "quad->quad", Set::quadraphonic(), Set::quadraphonic(), false, false },
    };
}

/** VST3 only: with a bus switched off by the host, the plug-in keeps working: finite output,
    and silence out when the input is off. */
void checkDisabledBusesProcess (CheckContext& ctx)
{
    for (const auto inputOff : { true, false })
    {
        juce::String error;
        auto instance = ctx.host.createInstance (48000.0, 256, error);

        if (! ctx.outcome.expect (instance != nullptr, "could not create an instance: " + error))
            return;

        const auto in = inputOff ? Set::disabled() : Set::stereo();
        const auto out = inputOff ? Set::stereo() : Set::disabled();
        const auto label = juce::String (inputOff ? "disabled->stereo" : "stereo->disabled");

        if (! ctx.outcome.expect (instance->setBusesLayout (makeLayout (in, out)), label + " could not be set"))
            continue;

        prepare (*instance, 48000.0, 256);
        auto signal = signals::noise (2, 48000, 0.3f, 13);
        BlockProcessor (*instance, 256).process (signal, 256);
        const auto result = signals::scan (signal);

        ctx.outcome.expect (result.isClean(), label + " processing gave " + signals::describe (result));

        if (inputOff)
            ctx.outcome.expect (juce::exactlyEqual (result.peak, 0.0f), label + ": output is not silent, " + signals::describe (result));
    }
}

/** Noise through an instance in the given layout: finite, non-silent, delayed by the latency. */
void checkProcessesIn (CheckContext& ctx, int numChannels)
{
    auto instance = ctx.createPrepared (48000.0, 256, numChannels);

    if (instance == nullptr)
        return;

    const auto label = juce::String (numChannels == 1 ? "mono" : "stereo");
    ctx.outcome.expect (instance->getTotalNumInputChannels() == numChannels && instance->getTotalNumOutputChannels() == numChannels,
                        label + " instance has " + juce::String (instance->getTotalNumInputChannels()) + " in / " + juce::String (instance->getTotalNumOutputChannels()) + " out channels");
    auto signal = signals::noise (numChannels, 48000, 0.3f, 11);
    BlockProcessor (*instance, 256).process (signal, 256);

    ctx.outcome.expect (instance->getLatencySamples() == expected::latencySamples,
                        label + " latency is " + juce::String (instance->getLatencySamples()));
    const auto result = signals::scan (signal, 4800, signal.getNumSamples() - 4800);

    ctx.outcome.expect (result.isClean() && result.rms > 1.0e-3,
                        label + " processing of noise gave " + signals::describe (result));
}
} // namespace

void checkLayouts (CheckContext& ctx)
{
    juce::String error;
    auto instance = ctx.host.createInstance (48000.0, 512, error);

    if (! ctx.outcome.expect (instance != nullptr, "could not create an instance: " + error))
        return;

    for (const auto& c : layoutCases())
    {
        const auto expectedAccept = ctx.isVst3() ? c.vst3Accepts : c.lv2Accepts;
        const auto accepted = instance->checkBusesLayoutSupported (makeLayout (c.in, c.out));
        ctx.outcome.expect (accepted == expectedAccept,
                            juce::String (c.name) + (accepted ? " accepted" : " refused"));
    }

    ctx.outcome.note (ctx.isVst3() ? "VST3 bus activation cannot be refused: disabled buses are checked by processing"
                                   : "LV2 declares a fixed stereo port set: mono is not negotiable in this format");

    checkProcessesIn (ctx, 2);

    if (ctx.isVst3())
    {
        checkProcessesIn (ctx, 1);
        checkDisabledBusesProcess (ctx);
    }
}

} // namespace vuskcomp::harness
