/*
 * Holds the processor's eight parameters to what the host, the user and the audio code see of
 * them: order and names, defaults, texts in both directions, skewed ranges and the steps of the
 * ratio. Two scales are in play: the host's normalised 0 to 1 and the plain value in the
 * parameter's own unit. Many checks set or read one scale and compare on the other, so they test
 * the conversion between them too.
 */
#include "support/ProcessorHelpers.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace testhelpers;

namespace
{
// Throws for an unknown id, so that a wrong entry in a test's table ends that test with the id in
// the message instead of dereferencing null.
juce::RangedAudioParameter& parameter (vuskcomp::VuskCompAudioProcessor& processor, const juce::String& id)
{
    auto* p = processor.apvts.getParameter (id);
    if (p == nullptr)
        throw std::runtime_error ("no parameter " + id.toStdString());
    return *p;
}

// The micro sign is written as its UTF-8 bytes and decoded explicitly, because juce::String
// expects plain ASCII when it is built from a char pointer.
juce::String micro() { return juce::String::fromUTF8 ("\xc2\xb5"); }
} // namespace

TEST (Parameters, HostSeesEightInOrderWithTheirNames)
{
    vuskcomp::VuskCompAudioProcessor processor;
    const std::pair<const char*, const char*> expected[] = {
        { "input", "Input" },
        { "output", "Output" },
        { "attack", "Attack" },
        { "release", "Release" },
        { "ratio", "Ratio" },
        { "mix", "Mix" },
        { "trim", "Auto Trim" },
        { "active", "In" },
    };

    const auto& params = processor.getParameters();
    // Stops the test on a wrong count, since the loop below indexes eight entries in both lists.
    ASSERT_EQ (params.size(), 8);
    for (int i = 0; i < 8; ++i)
    {
        auto* p = dynamic_cast<juce::AudioProcessorParameterWithID*> (params[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, expected[i].first);
        EXPECT_EQ (p->getName (64), expected[i].second);
        // The unit is already part of the value's text, as in "28.0 dB", so a host that appends
        // the label would otherwise show it twice.
        EXPECT_EQ (p->getLabel(), "");
        EXPECT_TRUE (p->isAutomatable());
        EXPECT_FALSE (p->isMetaParameter());
        EXPECT_EQ (p->getVersionHint(), 1);
    }
}

TEST (Parameters, TypedParametersAreTheTreesOwn)
{
    // The audio thread reads the typed references; the host automates the tree's parameters.
    // If the two ever came apart, automation would stop reaching the sound.
    vuskcomp::VuskCompAudioProcessor processor;
    const auto& typed = processor.getTypedParameters();
    const std::pair<const char*, const juce::RangedAudioParameter*> cases[] = {
        { "input", &typed.input },
        { "output", &typed.output },
        { "attack", &typed.attack },
        { "release", &typed.release },
        { "ratio", &typed.ratio },
        { "mix", &typed.mix },
        { "trim", &typed.trim },
        { "active", &typed.active },
    };

    // Compares addresses, because two separate sets of parameters would still agree in their ids
    // and default values.
    for (const auto& [id, reference] : cases)
        EXPECT_EQ (reference, &parameter (processor, id)) << id;

    // createLayout() builds a fresh set every time: the same IDs in the host's order.
    juce::AudioProcessorValueTreeState::ParameterLayout layout = vuskcomp::VuskCompAudioProcessor::createLayout();
    // The graph serves only as a processor for the tree to add its parameters to. The count of
    // eight below shows that it brings none of its own.
    juce::AudioProcessorGraph owner;
    juce::AudioProcessorValueTreeState tree (owner, nullptr, "VUSKCOMP", std::move (layout));
    const auto& built = owner.getParameters();
    ASSERT_EQ (built.size(), 8);

    for (int i = 0; i < 8; ++i)
    {
        const auto* p = dynamic_cast<const juce::RangedAudioParameter*> (built[i]);
        ASSERT_NE (p, nullptr);
        EXPECT_EQ (p->paramID, cases[i].first);
        // The new layout must not share a parameter object with the running processor.
        EXPECT_NE (p, cases[i].second);
    }
}

TEST (Parameters, DefaultsAndTheirTexts)
{
    vuskcomp::VuskCompAudioProcessor processor;
    // The normalised column follows from the ranges. Input is linear, so 28 of 60 dB is 0.467.
    // Attack and release are skewed by a square root: 450 lies 430 above the minimum of 20 in a
    // span of 780, and the root of 430 / 780 is about 0.742.
    const struct
    {
        const char* id;
        float plain;
        double normalised;
        juce::String text;
    } cases[] = {
        { "input", 28.0f, 28.0 / 60.0, "28.0 dB" },
        { "output", 0.0f, 0.5, "0.0 dB" },
        { "attack", 450.0f, std::sqrt (430.0 / 780.0), "450 " + micro() + "s" },
        { "release", 450.0f, std::sqrt (400.0 / 1050.0), "450 ms" },
        { "ratio", 0.0f, 0.0, "4" },
        { "mix", 1.0f, 1.0, "100 %" },
        { "trim", 1.0f, 1.0, "On" },
        { "active", 1.0f, 1.0, "On" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        EXPECT_FLOAT_EQ (rawValue (processor, c.id), c.plain) << c.id;
        EXPECT_NEAR (p.getDefaultValue(), c.normalised, 1.0e-6) << c.id;
        EXPECT_NEAR (p.getValue(), c.normalised, 1.0e-6) << c.id;
        EXPECT_EQ (p.getCurrentValueAsText(), c.text) << c.id;
    }
}

TEST (Parameters, CompressorSettingsDefaultToTheParametersDefaults)
{
    // Tests, benchmarks and tools that start from vuskcomp::Params{} get what a fresh instance runs.
    vuskcomp::VuskCompAudioProcessor processor;
    const vuskcomp::Params defaults;

    EXPECT_FLOAT_EQ (defaults.inputDb, rawValue (processor, vuskcomp::ID::input));
    EXPECT_FLOAT_EQ (defaults.outputDb, rawValue (processor, vuskcomp::ID::output));
    EXPECT_FLOAT_EQ (defaults.attackUs, rawValue (processor, vuskcomp::ID::attack));
    EXPECT_FLOAT_EQ (defaults.releaseMs, rawValue (processor, vuskcomp::ID::release));
    // The plain value of the ratio is the index of its choice, not the ratio itself: 0 stands for
    // "4".
    EXPECT_EQ (defaults.ratioIndex, (int) rawValue (processor, vuskcomp::ID::ratio));
    // A switch is read as a float that is 0 or 1, so anything above 0.5 is on.
    EXPECT_EQ (defaults.autoTrim, rawValue (processor, vuskcomp::ID::trim) > 0.5f);
    // The constant is used as an index into the names, so it has to move with "ALL" if the list
    // ever changes.
    EXPECT_EQ (vuskcomp::ratioNames()[vuskcomp::dsp::allButtons], "ALL");
}

TEST (Parameters, ValueTexts)
{
    vuskcomp::VuskCompAudioProcessor processor;
    // Mix is held as 0 to 1 but shown in whole per cent, so 0.125, which is 12.5 %, reads "12 %".
    const struct
    {
        const char* id;
        float plain;
        juce::String text;
    } cases[] = {
        { "input", 60.0f, "60.0 dB" },
        { "output", -24.0f, "-24.0 dB" },
        { "output", 3.3f, "3.3 dB" },
        { "attack", 20.0f, "20 " + micro() + "s" },
        { "release", 1100.0f, "1100 ms" },
        { "release", 50.0f, "50 ms" },
        { "mix", 0.5f, "50 %" },
        { "mix", 0.0f, "0 %" },
        { "mix", 0.125f, "12 %" },
        { "ratio", 4.0f, "ALL" },
        { "ratio", 2.0f, "12" },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        // getText() takes a normalised value, so the plain one is converted first and has to
        // survive the way there and back: 3.3 must not come out as 3.2. The 64 is the maximum
        // length of the text.
        EXPECT_EQ (p.getText (p.convertTo0to1 (c.plain), 64), c.text) << c.id << " " << c.plain;
    }
}

TEST (Parameters, TypedTextBecomesAValue)
{
    vuskcomp::VuskCompAudioProcessor processor;
    // Numbers beyond the range end at its nearer limit, so 75 becomes 60 for the input. Text
    // without a number counts as 0. Mix is typed in per cent, with or without the sign: "50" means
    // 0.5, not 50 held to 1.
    const struct
    {
        const char* id;
        const char* text;
        float plain;
    } cases[] = {
        { "mix", "-3", 0.0f },
        { "mix", "250", 1.0f },
        { "mix", "12.5 %", 0.125f },
        { "mix", "50", 0.5f },
        { "input", "abc", 0.0f },
        { "input", "75", 60.0f },
        { "input", " 33.3 dB", 33.3f },
        { "output", "-30", -24.0f },
        { "attack", "300 \xc2\xb5s", 300.0f },
        { "attack", "300", 300.0f },
        { "release", "1e3", 1000.0f },
        { "release", "200ms", 200.0f },
        // A typed "nan" must not reach the audio path.
        { "input", "nan", 0.0f },
        { "mix", "NaN", 0.0f },
    };

    for (const auto& c : cases)
    {
        auto& p = parameter (processor, c.id);
        const auto normalised = p.getValueForText (juce::String::fromUTF8 (c.text));
        // Stops before the value is set, so that a result which is not finite never gets into the
        // parameter.
        ASSERT_TRUE (std::isfinite (normalised)) << c.id << " '" << c.text << "'";
        p.setValueNotifyingHost (normalised);
        EXPECT_NEAR (rawValue (processor, c.id), c.plain, 1.0e-4f) << c.id << " '" << c.text << "'";
    }
}

TEST (Parameters, SkewedRangesAndRatioSteps)
{
    vuskcomp::VuskCompAudioProcessor processor;

    // Moves the parameter as a host would and returns the plain value that the processor then
    // holds.
    auto plainAt = [&] (const char* id, float normalised) {
        auto& p = parameter (processor, id);
        p.setValueNotifyingHost (normalised);
        return rawValue (processor, id);
    };

    // Half the travel covers a quarter of the range, because the position is squared: 20 + 0.25 *
    // 780 is 215, and 50 + 0.25 * 1050 is 312.5, which ends up as 313.
    EXPECT_FLOAT_EQ (plainAt ("attack", 0.5f), 215.0f);
    EXPECT_FLOAT_EQ (plainAt ("release", 0.5f), 313.0f);

    // The five choices lie a quarter apart, and a position between two goes to the nearer: 0.33 *
    // 4 is 1.32 and gives 1, while 0.4 * 4 is 1.6 and gives 2.
    const std::pair<float, float> ratioCases[] = { { 0.0f, 0.0f }, { 0.25f, 1.0f }, { 0.5f, 2.0f }, { 0.75f, 3.0f }, { 1.0f, 4.0f }, { 0.33f, 1.0f }, { 0.4f, 2.0f }, { 0.9f, 4.0f } };
    for (const auto& [normalised, index] : ratioCases)
        EXPECT_EQ (plainAt ("ratio", normalised), index) << normalised;

    // Counts the positions, not the gaps between them, of which there are four.
    EXPECT_EQ (parameter (processor, "ratio").getNumSteps(), 5);
}

TEST (Parameters, RatioNamesAreSharedWithTheChoice)
{
    vuskcomp::VuskCompAudioProcessor processor;
    auto* choice = dynamic_cast<juce::AudioParameterChoice*> (processor.apvts.getParameter ("ratio"));
    ASSERT_NE (choice, nullptr);
    EXPECT_EQ (vuskcomp::ratioNames(), juce::StringArray ({ "4", "8", "12", "20", "ALL" }));
    EXPECT_EQ (choice->choices, vuskcomp::ratioNames());
    // Equal addresses show that the names are returned by reference from one lasting list, not
    // built anew for each call.
    EXPECT_EQ (&vuskcomp::ratioNames(), &vuskcomp::ratioNames());
}
