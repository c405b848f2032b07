/*
 * Builds the texts, units and ranges that describe the plug-in's ports to LV2 hosts, and converts
 * meter readings into port values. Control ports are matched by parameter ID and take their
 * comments from the editor's captions, so host and editor show the same wording. The conversion
 * functions clamp to the same limits that describeOutputPort() announces, so both must keep using
 * the shared constants.
 */
#include "HostDescription.h"

#include "Parameters.h"
#include "gui/Captions.h"

#include <cmath>

namespace vuskcomp::lv2
{

namespace
{
constexpr float maximumGrDb = 30.0f;
constexpr float minimumLevelDb = -70.0f;
constexpr float maximumLevelDb = 6.0f;

// The LV2 units extension has no microsecond; hosts render a unit of our own from its
// units:render format.
const char* const microseconds = "[ a units:Unit ; rdfs:label \"microsecond\" ; units:symbol \"\xc2\xb5s\" ; units:render \"%.0f \xc2\xb5s\" ]";

// Decodes explicitly because the microsecond unit holds a non-ASCII character, which a plain
// juce::String constructor does not accept.
juce::String text (const char* utf8) { return juce::String::fromUTF8 (utf8); }

/** The ratio buttons' names as ratios: "4" reads "4:1"; "ALL" stays. */
juce::StringArray ratioLabels()
{
    juce::StringArray labels;
    // Labels keep the order of ratioNames(), and a name with any non-digit in it passes through
    // unchanged.
    for (const auto& name : ratioNames())
        labels.add (name.containsOnly ("0123456789") ? name + ":1" : name);
    return labels;
}
} // namespace

juce::LV2ClientExtensions::ControlPort describeControlPort (const juce::String& parameterId)
{
    namespace captions = gui::captions;
    // An ID that matches no branch returns this as constructed.
    juce::LV2ClientExtensions::ControlPort port;

    if (parameterId == ID::input || parameterId == ID::output)
    {
        port.comment = text (parameterId == ID::input ? captions::input.tooltip : captions::output.tooltip);
        port.unit = "units:db";
    }
    else if (parameterId == ID::attack)
    {
        port.comment = text (captions::attack.tooltip);
        port.unit = text (microseconds);
        port.portProperties.add ("pprop:logarithmic");
    }
    else if (parameterId == ID::release)
    {
        port.comment = text (captions::release.tooltip);
        port.unit = "units:ms";
        port.portProperties.add ("pprop:logarithmic");
    }
    else if (parameterId == ID::ratio)
    {
        // Only the ALL button has a tooltip of its own.
        port.comment = "ALL: " + text (captions::allRatiosTooltip);
        port.scalePointLabels = ratioLabels();
    }
    else if (parameterId == ID::mix)
    {
        port.comment = text (captions::mix.tooltip);
        port.unit = "units:pc";
        port.scale = 100.0f;
    }
    else if (parameterId == ID::trim)
    {
        port.comment = text (captions::trim.tooltip);
    }
    else if (parameterId == ID::active)
    {
        port.comment = text (captions::power.tooltip);
    }

    return port;
}

juce::LV2ClientExtensions::OutputPort describeOutputPort (OutputPort which)
{
    namespace captions = gui::captions;
    juce::LV2ClientExtensions::OutputPort port;
    port.unit = "units:db";

    if (which == OutputPort::gainReduction)
    {
        port.symbol = "gain_reduction";
        port.name = "Gain Reduction";
        port.comment = text (captions::gainReduction.tooltip);
        port.minimum = 0.0f;
        port.maximum = maximumGrDb;
    }
    else
    {
        port.symbol = "output_level";
        port.name = "Output Level";
        port.comment = text (captions::outputLevel.tooltip);
        port.minimum = minimumLevelDb;
        port.maximum = maximumLevelDb;
    }

    return port;
}

float outputLevelDb (float meanSquare) noexcept
{
    // Zero, negative and NaN inputs all fail this test, so the logarithm only sees positive
    // values.
    if (! (meanSquare > 0.0f))
        return minimumLevelDb;
    // A mean square is a power, hence the factor 10 rather than 20: 0.25 gives about -6 dB, while
    // 4 gives 6.02 and is clamped to 6.
    return juce::jlimit (minimumLevelDb, maximumLevelDb, 10.0f * std::log10 (meanSquare));
}

float gainReductionDb (float grDb) noexcept
{
    // NaN needs its own test because jlimit's comparisons would let it through. Otherwise 45
    // becomes 30 and -2 becomes 0.
    return std::isnan (grDb) ? 0.0f : juce::jlimit (0.0f, maximumGrDb, grDb);
}

} // namespace vuskcomp::lv2
