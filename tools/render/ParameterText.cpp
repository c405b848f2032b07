/*
 * Sets processor parameters from typed text, checking the text strictly before the parameter's own
 * conversion sees it. applySettings hands each setting to applySetting, which picks the float,
 * choice or on/off routine by the parameter's type. The error message, empty on success, travels
 * back unchanged through these calls. describeLikelyMistakes stands apart: it looks only at the
 * text and changes no parameter.
 */
#include "ParameterText.h"

#include "Parameters.h"

#include <cmath>
#include <optional>

namespace vuskcomp::render
{

namespace
{
// For "-12 dB" the value is -12 and the rest is "dB".
struct NumberText final
{
    double value;
    juce::String rest; // what follows the number, trimmed
};

/** A decimal number at the start of the text (sign, digits, point, exponent), plus what
    follows it. Unlike a lenient parse, text without a number is not read as 0. */
std::optional<NumberText> readNumber (const juce::String& text)
{
    const auto s = text.trim();
    int i = 0;
    const auto digitsFrom = [&s] (int start) {
        int end = start;
        while (end < s.length() && juce::CharacterFunctions::isDigit (s[end]))
            ++end;
        return end;
    };

    // Indexing a String at its length gives the terminating zero, so these single-character tests
    // need no length check.
    if (s[i] == '+' || s[i] == '-')
        ++i;

    const auto intEnd = digitsFrom (i);
    auto end = intEnd;
    auto fracEnd = intEnd;

    if (s[end] == '.')
    {
        fracEnd = digitsFrom (end + 1);
        end = fracEnd;
    }

    // At least one digit on either side of the point: "5." and ".5" are numbers, "." and "-" are
    // not.
    const bool hasDigits = intEnd > i || fracEnd > intEnd + 1;
    if (! hasDigits)
        return std::nullopt;

    // The exponent counts only when a digit follows. "1e3" is 1000, but "2em" is 2 with the rest
    // "em".
    if (s[end] == 'e' || s[end] == 'E')
    {
        auto expStart = end + 1;
        if (s[expStart] == '+' || s[expStart] == '-')
            ++expStart;
        if (const auto expEnd = digitsFrom (expStart); expEnd > expStart)
            end = expEnd;
    }

    const auto value = s.substring (0, end).getDoubleValue();
    // An exponent too large for a double gives infinity, which counts as no number.
    if (! std::isfinite (value))
        return std::nullopt;

    return NumberText { value, s.substring (end).trim() };
}

// A bare number is taken to be in the parameter's unit. Units are compared but not converted:
// where the parameter shows ms, a value typed in s is refused.
bool unitMatches (const juce::String& typed, const juce::String& unit)
{
    if (typed.isEmpty() || typed.equalsIgnoreCase (unit))
        return true;

    // Nobody can type a micro sign on every keyboard.
    return unit == juce::String::fromUTF8 ("\xc2\xb5s") && typed.equalsIgnoreCase ("us");
}

juce::String applyFloat (juce::RangedAudioParameter& parameter, const ParameterSetting& setting)
{
    // The limits come from the parameter's own texts at its normalised ends, 0 and 1, so the check
    // and the message follow the parameter's definition. Both texts must start with a number and
    // use the same unit, because the typed number is compared directly with both.
    const auto lowText = parameter.getText (0.0f, 0);
    const auto highText = parameter.getText (1.0f, 0);
    const auto low = readNumber (lowText);
    const auto high = readNumber (highText);
    jassert (low.has_value() && high.has_value());

    const auto unit = low->rest;
    const auto rangeText = "from " + lowText + " to " + highText;
    const auto typed = readNumber (setting.text);

    if (! typed.has_value() || ! unitMatches (typed->rest, unit))
        return setting.optionName + " needs a number " + rangeText + ", got '" + setting.text + "'";

    // A billionth of the range, so that rounding cannot refuse a limit typed exactly: for 0 to 100
    // it is 0.0000001.
    const auto tolerance = 1.0e-9 * std::abs (high->value - low->value);
    if (typed->value < low->value - tolerance || typed->value > high->value + tolerance)
        return setting.optionName + " must be " + rangeText + ", got '" + setting.text + "'";

    // getValueForText returns the normalised value that setValueNotifyingHost expects; the number
    // read above serves only for the checks.
    parameter.setValueNotifyingHost (parameter.getValueForText (setting.text));
    return {};
}

/** Through the base class, where the override is public. */
float valueForText (juce::AudioProcessorParameter& parameter, const juce::String& text)
{
    return parameter.getValueForText (text);
}

juce::String applyChoice (juce::AudioParameterChoice& parameter, const ParameterSetting& setting)
{
    // A ratio is often written as one ("4:1").
    auto text = setting.text.trim();
    if (text.endsWith (":1"))
        text = text.dropLastCharacters (2).trim();

    // Case is ignored in the search, and the parameter then gets its own spelling of the choice,
    // not the typed one.
    const auto index = parameter.choices.indexOf (text, true);
    if (index < 0)
        return setting.optionName + " must be one of " + parameter.choices.joinIntoString (", ") + ", got '" + setting.text + "'";

    parameter.setValueNotifyingHost (valueForText (parameter, parameter.choices[index]));
    return {};
}

// Only these two words pass, in any case; "true" or "1" is refused.
juce::String applyBool (juce::AudioParameterBool& parameter, const ParameterSetting& setting)
{
    const auto text = setting.text.trim().toLowerCase();
    if (text != "on" && text != "off")
        return setting.optionName + " must be on or off, got '" + setting.text + "'";

    parameter.setValueNotifyingHost (valueForText (parameter, text));
    return {};
}
} // namespace

juce::String applySetting (juce::AudioProcessorValueTreeState& tree, const ParameterSetting& setting)
{
    auto* parameter = tree.getParameter (setting.parameterId);
    if (parameter == nullptr)
        return "the processor has no parameter '" + setting.parameterId + "'";

    // The choice and bool types must be tested first, as both are ranged parameters too and would
    // otherwise be read as plain numbers.
    if (auto* choice = dynamic_cast<juce::AudioParameterChoice*> (parameter))
        return applyChoice (*choice, setting);

    if (auto* toggle = dynamic_cast<juce::AudioParameterBool*> (parameter))
        return applyBool (*toggle, setting);

    return applyFloat (*parameter, setting);
}

juce::StringArray describeLikelyMistakes (const std::vector<ParameterSetting>& settings)
{
    juce::StringArray warnings;

    for (const auto& setting : settings)
    {
        // The plug-in's host shows Mix as 0 to 1 in some hosts; here it is a percentage.
        if (setting.parameterId != juce::String (ID::mix))
            continue;

        // Text without a number is left for applySetting to refuse. Exactly 0 and exactly 1 raise
        // no warning.
        const auto number = readNumber (setting.text);
        if (! number.has_value() || ! (number->value > 0.0 && number->value < 1.0))
            continue;

        const auto typed = setting.text.trim().trimCharactersAtEnd ("% ").trim();
        // 0.125 becomes "12.5000" and then "12.5"; 0.3 becomes "30.0000", "30." and "30". The
        // zeros are trimmed before the point, so the 0 of 30 is kept.
        const auto percent = juce::String (number->value * 100.0, 4).trimCharactersAtEnd ("0").trimCharactersAtEnd (".");
        warnings.add (setting.optionName + " " + typed + " is read as " + typed + " % of the compressed signal; if you meant a share of 0 to 1, that is " + setting.optionName + " " + percent + " (" + percent + " %)");
    }

    return warnings;
}

// Settings applied before the failing one stay applied; nothing is rolled back.
juce::String applySettings (juce::AudioProcessorValueTreeState& tree, const std::vector<ParameterSetting>& settings)
{
    for (const auto& setting : settings)
        if (auto error = applySetting (tree, setting); error.isNotEmpty())
            return error;

    return {};
}

} // namespace vuskcomp::render
