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
    return juce::AudioParameterFloatAttributes()
        .withStringFromValueFunction ([unit, decimals] (float value, int) { return juce::String ((double) value, decimals) + " " + unit; })
        .withValueFromStringFunction ([] (const juce::String& text) { return leadingNumber (text); });
}

juce::AudioParameterFloatAttributes percentAttr()
{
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
    return { start, end, interval, skew, false };
}

/** Adds a parameter to the layout and hands back a reference to it. */
template <typename Parameter, typename... Args>
Parameter& add (juce::AudioProcessorValueTreeState::ParameterLayout& layout, const char* id, Args&&... args)
{
    auto parameter = std::make_unique<Parameter> (juce::ParameterID { id, 1 }, std::forward<Args> (args)...);
    auto& reference = *parameter;
    layout.add (std::move (parameter));
    return reference;
}
} // namespace

const juce::StringArray& ratioNames()
{
    static const juce::StringArray names { "4", "8", "12", "20", "ALL" };
    return names;
}

ParameterSet createParameterSet()
{
    using Float = juce::AudioParameterFloat;
    const auto& voicing = rivov;
    juce::AudioProcessorValueTreeState::ParameterLayout layout;

    // The order of the calls is the host's parameter order.
    auto& input = add<Float> (layout, ID::input, "Input", range (0.0f, 60.0f, 0.1f, 1.0f), voicing.defaultInputDb, unitAttr ("dB", 1));
    auto& output = add<Float> (layout, ID::output, "Output", range (-24.0f, 24.0f, 0.1f, 1.0f), voicing.defaultOutputDb, unitAttr ("dB", 1));
    auto& attack = add<Float> (layout, ID::attack, "Attack", range (20.0f, 800.0f, 1.0f, 0.5f), voicing.defaultAttackUs, attackAttr());
    auto& release = add<Float> (layout, ID::release, "Release", range (50.0f, 1100.0f, 1.0f, 0.5f), voicing.defaultReleaseMs, unitAttr ("ms", 0));
    auto& ratio = add<juce::AudioParameterChoice> (layout, ID::ratio, "Ratio", ratioNames(), 0);
    auto& mix = add<Float> (layout, ID::mix, "Mix", range (0.0f, 1.0f, 0.001f, 1.0f), 1.0f, percentAttr());
    auto& trim = add<juce::AudioParameterBool> (layout, ID::trim, "Auto Trim", true);
    auto& active = add<juce::AudioParameterBool> (layout, ID::active, "In", true);

    return { std::move (layout), { input, output, attack, release, ratio, mix, trim, active } };
}

//==============================================================================
// The classes make getValue and getDefaultValue private; they are public in the base.
float Parameters::plainValue (const juce::AudioParameterFloat& parameter) noexcept
{
    const auto& r = parameter.range;
    const auto value = parameter.get();
    if (! std::isfinite (value))
        return r.snapToLegalValue (r.convertFrom0to1 (static_cast<const juce::AudioProcessorParameter&> (parameter).getDefaultValue()));
    return juce::jlimit (r.start, r.end, value);
}

int Parameters::index (const juce::AudioParameterChoice& parameter) noexcept
{
    const juce::AudioProcessorParameter& base = parameter;
    const auto normalised = base.getValue();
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
