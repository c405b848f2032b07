/*
 * Declares the plug-in's eight parameters and reads them back. createParameterLayout gives each
 * one its range, default and text conversion; Parameters::in later looks up the same IDs in a tree
 * built from that layout and returns them with their concrete types. plainValue, index and isOn
 * then turn a parameter's current state into a float, a choice index or a bool, falling back to
 * the default when the stored value is not finite.
 */
#include "Parameters.h"

#include "dsp/Compressor.h"

#include <cmath>

namespace vuskcomp
{

namespace
{
/** The number a typed text starts with; text without one, or with "nan", reads as 0
    so that no text can put a NaN into a parameter. */
float leadingNumber (const juce::String& text)
{
    const auto value = text.getFloatValue();
    return std::isnan (value) ? 0.0f : value;
}

juce::AudioParameterFloatAttributes unitAttr (juce::String unit, int decimals)
{
    // The unit is captured by value because the lambda outlives this call. Typed text may carry a
    // unit or not: "3.5 dB" and "3.5" both read as 3.5.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([unit, decimals] (float value, int) { return juce::String ((double) value, decimals) + " " + unit; })
        .withValueFromStringFunction ([] (const juce::String& text) { return leadingNumber (text); });
}

juce::AudioParameterFloatAttributes percentAttr()
{
    // The parameter holds 0 to 1 but shows percent: 0.254 shows as 25 %, typing 25 gives 0.25, and
    // 150 is clamped to 1.
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int) { return juce::String (juce::roundToInt (value * 100.0f)) + " %"; })
        .withValueFromStringFunction ([] (const juce::String& text) { return juce::jlimit (0.0f, 1.0f, leadingNumber (text) * 0.01f); });
}

juce::AudioParameterFloatAttributes attackAttr()
{
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([] (float value, int) { return juce::String (juce::roundToInt (value)) + juce::String::fromUTF8 (" \xc2\xb5s"); })
        .withValueFromStringFunction ([] (const juce::String& text) { return leadingNumber (text); });
}

juce::NormalisableRange<float> range (float start, float end, float interval, float skew)
{
    // A skew below 1 gives the low end more travel: with 0.5, the midpoint of the attack range is
    // 20 + 780 * 0.5^2 = 215.
    return { start, end, interval, skew, false };
}

/** Adds a parameter to the layout. */
template <typename Parameter, typename... Args>
void add (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, Args&&... args)
{
    layout.add (std::make_unique<Parameter> (juce::ParameterID { id, 1 }, std::forward<Args> (args)...));
}

template <typename Parameter>
Parameter& find (const juce::AudioProcessorValueTreeState& tree, const char* id)
{
    // Null when the ID is missing or names a parameter of another type, so the types asked for in
    // Parameters::in must match those added in createParameterLayout.
    auto* parameter = dynamic_cast<Parameter*> (tree.getParameter (id));
    // Only a tree without our layout lacks one; that is a programming error, not input.
    jassert (parameter != nullptr);
    return *parameter;
}
} // namespace

const juce::StringArray& ratioNames()
{
    // The position is the parameter's value: ALL is index 4, so reordering the names would change
    // what a given index selects.
    static const juce::StringArray names { "4", "8", "12", "20", "ALL" };
    return names;
}

juce::AudioProcessorValueTreeState::ParameterLayout createParameterLayout()
{
    using Float = juce::AudioParameterFloat;
    const auto& voicing = rivov;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of the calls is the host's parameter order.
    add<Float> (layout, ID::input, "Input", range (0.0f, 60.0f, 0.1f, 1.0f), voicing.defaultInputDb, unitAttr ("dB", 1));
    add<Float> (layout, ID::output, "Output", range (-24.0f, 24.0f, 0.1f, 1.0f), voicing.defaultOutputDb, unitAttr ("dB", 1));
    add<Float> (layout, ID::attack, "Attack", range (20.0f, 800.0f, 1.0f, 0.5f), voicing.defaultAttackUs, attackAttr());
    add<Float> (layout, ID::release, "Release", range (50.0f, 1100.0f, 1.0f, 0.5f), voicing.defaultReleaseMs, unitAttr ("ms", 0));
    add<juce::AudioParameterChoice> (layout, ID::ratio, "Ratio", ratioNames(), 0);
    add<Float> (layout, ID::mix, "Mix", range (0.0f, 1.0f, 0.001f, 1.0f), 1.0f, percentAttr());
    add<juce::AudioParameterBool> (layout, ID::trim, "Auto Trim", true);
    add<juce::AudioParameterBool> (layout, ID::active, "In", true);

    return layout;
}

Parameters Parameters::in (const juce::AudioProcessorValueTreeState& tree)
{
    using Float = juce::AudioParameterFloat;
    using Bool = juce::AudioParameterBool;

    // Input, output, attack, release and mix share one type, so swapping two of these lines would
    // still compile.
    return { find<Float> (tree, ID::input),
             find<Float> (tree, ID::output),
             find<Float> (tree, ID::attack),
             find<Float> (tree, ID::release),
             find<juce::AudioParameterChoice> (tree, ID::ratio),
             find<Float> (tree, ID::mix),
             find<Bool> (tree, ID::trim),
             find<Bool> (tree, ID::active) };
}

//==============================================================================
// The classes make getValue and getDefaultValue private; they are public in the base.
float Parameters::plainValue (const juce::AudioParameterFloat& parameter) noexcept
{
    const auto& r = parameter.range;
    const auto value = parameter.get();
    // Checked before the clamp because jlimit lets a NaN through: its comparisons with NaN are all
    // false.
    if (! std::isfinite (value))
        return r.snapToLegalValue (r.convertFrom0to1 (static_cast<const juce::AudioProcessorParameter&> (parameter).getDefaultValue()));
    return juce::jlimit (r.start, r.end, value);
}

int Parameters::index (const juce::AudioParameterChoice& parameter) noexcept
{
    const juce::AudioProcessorParameter& base = parameter;
    const auto normalised = base.getValue();
    // A non-finite value is replaced before the cast, since converting NaN to int is undefined.
    // With five choices, 0.75 becomes index 3, the "20" entry.
    const auto value = parameter.convertFrom0to1 (std::isfinite (normalised) ? normalised : base.getDefaultValue());
    return juce::jlimit (0, parameter.choices.size() - 1, (int) value);
}

bool Parameters::isOn (const juce::AudioParameterBool& parameter) noexcept
{
    const juce::AudioProcessorParameter& base = parameter;
    const auto value = base.getValue();
    return (std::isfinite (value) ? value : base.getDefaultValue()) >= 0.5f;
}

} // namespace vuskcomp
