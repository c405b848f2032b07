/*
 * Checks that a setting typed as text becomes the right raw parameter value inside the processor.
 * The parameterised test hands an option, a parameter id and a text to applySetting, then reads
 * the value back through apvts, so parsing and unit conversion are tested as one path. The last
 * test saves a state file with a run of the tool and loads it into a fresh processor together with
 * a typed setting, to see which source wins.
 */
#include "ParameterText.h"
#include "ProcessorSetup.h"
#include "RenderTestHelpers.h"

namespace
{
struct Typed
{
    const char* option;
    const char* parameterId;
    // UTF-8 bytes: one row spells the micro sign as \xc2\xb5.
    const char* text;
    // Can differ in unit from the text: mix "12.5" is 0.125, and ratio "20" is 3, its index in 4,
    // 8, 12, 20, ALL.
    float expectedValue; // as the processor reads it
};

// GoogleTest finds this by argument-dependent lookup, so it must stay in the same namespace as
// Typed; without it a failing row is shown as raw bytes.
void PrintTo (const Typed& c, std::ostream* os) { *os << c.option << " '" << c.text << "'"; }

class ParameterTextTest : public testing::TestWithParam<Typed>
{
};

TEST_P (ParameterTextTest, TextReachesTheProcessorThroughTheParameter)
{
    const auto& typed = GetParam();
    vuskcomp::VuskCompAudioProcessor processor;

    // fromUTF8 is needed because juce::String's plain char constructor expects ASCII.
    const auto error = vuskcomp::render::applySetting (processor.apvts, { typed.option, typed.parameterId,
                                                                          juce::String::fromUTF8 (typed.text) });

    // Stops here on a refused text, so the failure shows the error message and not a misleading
    // value.
    ASSERT_TRUE (error.isEmpty()) << error;
    EXPECT_NEAR (processor.apvts.getRawParameterValue (typed.parameterId)->load(), typed.expectedValue, 1.0e-5f);
}

INSTANTIATE_TEST_SUITE_P (
    Values, ParameterTextTest,
    testing::Values (Typed { "--input", vuskcomp::ID::input, "60", 60.0f }, // range ends are inside
                     Typed { "--input", vuskcomp::ID::input, "0", 0.0f },
                     Typed { "--input", vuskcomp::ID::input, "33.3 dB", 33.3f },
                     Typed { "--input", vuskcomp::ID::input, "1e1", 10.0f },
                     Typed { "--output", vuskcomp::ID::output, "-24", -24.0f },
                     Typed { "--output", vuskcomp::ID::output, "+6.5dB", 6.5f },
                     Typed { "--attack", vuskcomp::ID::attack, "300", 300.0f },
                     Typed { "--attack", vuskcomp::ID::attack, "300us", 300.0f },
                     Typed { "--attack", vuskcomp::ID::attack, "20 \xc2\xb5s", 20.0f },
                     Typed { "--release", vuskcomp::ID::release, "1100 ms", 1100.0f },
                     Typed { "--release", vuskcomp::ID::release, "212.6", 213.0f }, // snapped to the knob's 1 ms step
                     Typed { "--mix", vuskcomp::ID::mix, "12.5", 0.125f },
                     Typed { "--mix", vuskcomp::ID::mix, "50 %", 0.5f },
                     Typed { "--mix", vuskcomp::ID::mix, "0", 0.0f },
                     Typed { "--ratio", vuskcomp::ID::ratio, "20", 3.0f },
                     Typed { "--ratio", vuskcomp::ID::ratio, "all", 4.0f },
                     Typed { "--ratio", vuskcomp::ID::ratio, "ALL", 4.0f },
                     Typed { "--trim", vuskcomp::ID::trim, "OFF", 0.0f },
                     Typed { "--trim", vuskcomp::ID::trim, "on", 1.0f },
                     Typed { "--in", vuskcomp::ID::active, "off", 0.0f }));

TEST (ProcessorSetup, SavedStateComesBackAndTypedSettingsWinOverIt)
{
    rendertest::ScratchFolder folder;

    const auto saved = rendertest::runTool ({ "--demo", "--ratio", "12", "--mix", "40", "--trim", "off",
                                              "--save-state", "s.bin" },
                                            folder.get());
    ASSERT_EQ (saved.exitCode, 0) << saved.err;

    // A new processor, so a value that is not a default can only come from the file or the typed
    // list.
    vuskcomp::VuskCompAudioProcessor processor;
    const auto error = vuskcomp::render::configureProcessor (processor, folder ("s.bin"), { { "--mix", vuskcomp::ID::mix, "75" } });
    ASSERT_TRUE (error.isEmpty()) << error;

    const auto value = [&processor] (const char* id) { return processor.apvts.getRawParameterValue (id)->load(); };
    // Index 2 is "12", which was saved and not typed again; mix was saved as 40 but typed as 75,
    // so 0.75 must win.
    EXPECT_EQ (value (vuskcomp::ID::ratio), 2.0f);
    EXPECT_EQ (value (vuskcomp::ID::trim), 0.0f);
    EXPECT_NEAR (value (vuskcomp::ID::mix), 0.75f, 1.0e-6f);
    EXPECT_EQ (value (vuskcomp::ID::input), 28.0f); // untouched settings keep their defaults
}
} // namespace
