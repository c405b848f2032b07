/*
 * Checks the link between the editor's controls and the processor in both directions: clicks and
 * slider moves must arrive as parameter values and host gestures, and parameter changes must show
 * on the controls. The fixture supplies a processor with an open editor, and Access reaches the
 * editor's controls. The VU meter's mode is followed in the same way, through the buttons, the
 * meter and the processor, and then across closed editors and saved state. Most checks read the
 * result straight after the action; a change made on another thread needs the message queue pumped
 * first.
 */
#include "EditorTestSupport.h"

#include <thread>

namespace
{
using Access = EditorTestAccess;
using editortest::click;
using editortest::EditorTest;
using editortest::pumpMessages;

/** Counts the change gestures that reach the host, per parameter index. */
struct GestureCounter final : public juce::AudioProcessorListener
{
    // Value changes are ignored, but these two callbacks are pure virtual in the listener and must
    // be defined.
    void audioProcessorParameterChanged (juce::AudioProcessor*, int, float) override {}
    void audioProcessorChanged (juce::AudioProcessor*, const ChangeDetails&) override {}
    void audioProcessorParameterChangeGestureBegin (juce::AudioProcessor*, int index) override { begins.add (index); }
    void audioProcessorParameterChangeGestureEnd (juce::AudioProcessor*, int index) override { ends.add (index); }

    // One entry per gesture, in order of arrival and with repeats kept, so comparing with a
    // one-element array checks both the parameter and that there was a single gesture.
    juce::Array<int> begins, ends;
};

// Scans all the buttons instead of stopping at the first lit one. None lit gives -1 and several
// give -2, so a comparison with a real index fails in both cases.
int litRatioIndex (vuskcomp::VuskCompAudioProcessorEditor& e)
{
    int lit = -1;
    auto& buttons = Access::ratioButtons (e);
    for (int i = 0; i < buttons.size(); ++i)
    {
        if (buttons[i]->getToggleState())
        {
            if (lit >= 0)
                return -2; // more than one
            lit = i;
        }
    }
    return lit;
}

// The id must belong to an existing parameter, as the lookup's result is used unchecked.
int parameterIndex (vuskcomp::VuskCompAudioProcessor& p, const juce::String& id)
{
    return p.apvts.getParameter (id)->getParameterIndex();
}

TEST_F (EditorTest, KnobsAreSetUpAndBound)
{
    struct Case
    {
        vuskcomp::VuskCompAudioProcessorEditor::Knob& knob;
        const char* paramID;
        const char* caption;
        float captionHeight;
        const char* tooltip;
    };

    const Case cases[] = {
        { Access::inputKnob (*editor), "input", "INPUT", 12.0f, "Quanto segnale entra. La soglia e' fissa: piu' alzi, piu' comprime." },
        { Access::outputKnob (*editor), "output", "OUTPUT", 12.0f, "Volume finale." },
        { Access::attackKnob (*editor), "attack", "ATTACK", 10.5f, "Quanto in fretta abbassa sui colpi. Piu' basso = piu' veloce." },
        { Access::releaseKnob (*editor), "release", "RELEASE", 10.5f, "Quanto in fretta torna su. Dopo compressioni lunghe si allunga da solo." },
        { Access::mixKnob (*editor), "mix", "MIX", 10.5f, "Compressione in parallelo: sotto il 100% rimescola il segnale originale." },
    };

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.paramID);
        auto& slider = c.knob.slider;
        auto& parameter = *dynamic_cast<juce::RangedAudioParameter*> (processor->apvts.getParameter (c.paramID));

        EXPECT_EQ (slider.getSliderStyle(), juce::Slider::RotaryHorizontalVerticalDrag);
        EXPECT_EQ (slider.getTextBoxPosition(), juce::Slider::TextBoxBelow);
        EXPECT_TRUE (slider.isTextBoxEditable());
        EXPECT_EQ (slider.getTextBoxWidth(), 80);
        EXPECT_EQ (slider.getTextBoxHeight(), 16);
        EXPECT_EQ (slider.findColour (juce::Slider::textBoxTextColourId), vuskcolour::dimChrome);

        // The value box takes its look from the editor's theme: dim text, no outline, no fill.
        auto* valueBox = [&slider]() -> juce::Label* {
            // The slider creates its value box itself and offers no accessor for it, so the box is
            // found by type among the children. Without one the lambda returns null and the
            // assertion after it ends the test before the box is used.
            for (auto* child : slider.getChildren())
                if (auto* label = dynamic_cast<juce::Label*> (child))
                    return label;
            return nullptr;
        }();
        ASSERT_NE (valueBox, nullptr);
        EXPECT_EQ (valueBox->findColour (juce::Label::textColourId), vuskcolour::dimChrome);
        EXPECT_TRUE (valueBox->findColour (juce::Label::outlineColourId).isTransparent());
        EXPECT_TRUE (valueBox->findColour (juce::Label::backgroundColourId).isTransparent());

        const auto rotary = slider.getRotaryParameters();
        // Angles run clockwise from twelve o'clock: 1.25 pi is 225 degrees, at the lower left, and
        // 2.75 pi is 495, one full turn past 135, at the lower right. The knob thus sweeps 270
        // degrees through the top.
        EXPECT_EQ (rotary.startAngleRadians, juce::MathConstants<float>::pi * 1.25f);
        EXPECT_EQ (rotary.endAngleRadians, juce::MathConstants<float>::pi * 2.75f);
        EXPECT_TRUE (rotary.stopAtEnd);
        EXPECT_EQ (slider.getTooltip(), c.tooltip);

        EXPECT_EQ (c.knob.label.getText(), c.caption);
        EXPECT_FLOAT_EQ (c.knob.label.getFont().getHeight(), c.captionHeight);
        EXPECT_TRUE (c.knob.label.getFont().isBold());
        EXPECT_EQ (c.knob.label.getJustificationType(), juce::Justification::centred);
        EXPECT_EQ (c.knob.label.findColour (juce::Label::textColourId), vuskcolour::bone);

        // The attachment gives the knob the parameter's range, value and texts.
        const auto range = parameter.getNormalisableRange();
        EXPECT_DOUBLE_EQ (slider.getMinimum(), range.start);
        EXPECT_DOUBLE_EQ (slider.getMaximum(), range.end);
        // The parameter stores a normalised float and the slider a double in plain units, so the
        // round trip needs a tolerance.
        EXPECT_NEAR (slider.getValue(), parameter.convertFrom0to1 (parameter.getValue()), 1e-4);
        EXPECT_EQ (slider.getTextFromValue (slider.getValue()), parameter.getCurrentValueAsText());

        // The synchronous notification makes the attachment write the parameter before setValue
        // returns, so the next line can read it without pumping messages. The expected value is
        // snapped because three quarters of the way may fall between two steps: on a linear range
        // of 0 to 10 with steps of 1, 7.5 would become 8, and the parameter 0.8 rather than 0.75.
        slider.setValue (range.convertFrom0to1 (0.75f), juce::sendNotificationSync);
        EXPECT_NEAR (parameter.getValue(), range.convertTo0to1 (range.snapToLegalValue (range.convertFrom0to1 (0.75f))), 1e-4);
    }
}

TEST_F (EditorTest, NewInstanceOpensAtTheDefaults)
{
    EXPECT_EQ (litRatioIndex (*editor), 0);
    EXPECT_TRUE (Access::trimButton (*editor).getToggleState());
    EXPECT_TRUE (Access::powerSwitch (*editor).getToggleState());
    EXPECT_TRUE (Access::grButton (*editor).getToggleState());
    EXPECT_FALSE (Access::outButton (*editor).getToggleState());
    EXPECT_EQ (Access::vuMeter (*editor).getMode(), vuskcomp::gui::VuMeter::gainReduction);

    EXPECT_EQ (Access::powerLabel (*editor).getText(), "IN");
    EXPECT_FLOAT_EQ (Access::powerLabel (*editor).getFont().getHeight(), 9.5f);
    EXPECT_TRUE (Access::powerLabel (*editor).getFont().isBold());

    auto& ratio = Access::ratioButtons (*editor);
    // Asserted, not just expected, because the lines below index the buttons up to 4.
    ASSERT_EQ (ratio.size(), 5);
    EXPECT_EQ (ratio[0]->getButtonText(), "4");
    EXPECT_EQ (ratio[4]->getButtonText(), "ALL");
    EXPECT_EQ (ratio[4]->getTooltip(), "Tutti i tasti premuti insieme: compressione esagerata e sporca.");
    EXPECT_TRUE (ratio[2]->getTooltip().isEmpty());
    EXPECT_EQ (Access::trimButton (*editor).getTooltip(), "Abbassa l'uscita di quanto alzi INPUT: cambia quanto comprime, non il volume.");
    EXPECT_EQ (Access::powerSwitch (*editor).getTooltip(), "Acceso: compressore attivo. Spento: segnale originale, per confrontare.");
    EXPECT_EQ (Access::grButton (*editor).getTooltip(), "Il VU mostra quanto sta comprimendo: fermo sullo 0, scende a sinistra.");
    EXPECT_EQ (Access::outButton (*editor).getTooltip(), "Il VU mostra il livello in uscita (0 VU = -18 dBFS).");
}

TEST_F (EditorTest, HostAutomationLightsExactlyTheNearestRatioButton)
{
    // Each case lights a different button from the one before, starting from button 0, so an
    // update that does not happen cannot pass by chance. The fractions lie on both sides of a
    // midpoint: 2.4 lights 2 while 2.6 lights 3, and 0.49 stays at 0 while 3.51 goes up to 4.
    const std::pair<float, int> cases[] = { { 3.0f, 3 }, { 1.0f, 1 }, { 4.0f, 4 }, { 0.0f, 0 }, { 2.4f, 2 }, { 2.6f, 3 }, { 0.49f, 0 }, { 3.51f, 4 } };

    for (const auto& [plain, lit] : cases)
    {
        testhelpers::setPlain (*processor, "ratio", plain);
        EXPECT_EQ (litRatioIndex (*editor), lit) << "ratio " << plain;
    }
}

TEST_F (EditorTest, AutomationFromAnotherThreadRelightsOnTheMessageThread)
{
    // Joining first means the parameter has its new value before any message is handled. The pump
    // then runs the update queued for the message thread, where components have to be changed.
    std::thread host ([this] { testhelpers::setPlain (*processor, "ratio", 3.0f); });
    host.join();
    pumpMessages();
    EXPECT_EQ (litRatioIndex (*editor), 3);
}

TEST_F (EditorTest, RatioClickSendsOneGestureUnlessTheButtonIsLit)
{
    GestureCounter gestures;
    // The listener lives on the stack and the processor outlives it, so it has to be removed again
    // before the test ends.
    processor->addListener (&gestures);
    auto& ratio = Access::ratioButtons (*editor);
    const auto ratioIndex = parameterIndex (*processor, "ratio");

    click (*ratio[0]); // already lit
    EXPECT_TRUE (gestures.begins.isEmpty());
    EXPECT_TRUE (gestures.ends.isEmpty());
    EXPECT_EQ (litRatioIndex (*editor), 0);

    click (*ratio[3]);
    EXPECT_EQ (gestures.begins, juce::Array<int> { ratioIndex });
    EXPECT_EQ (gestures.ends, juce::Array<int> { ratioIndex });
    EXPECT_EQ (testhelpers::rawValue (*processor, "ratio"), 3.0f);
    EXPECT_EQ (litRatioIndex (*editor), 3);

    // The button lit by the previous click now behaves as button 0 did at the start: the count
    // stays at 1, which shows that the rule follows the lit button and not a fixed one.
    click (*ratio[3]);
    EXPECT_EQ (gestures.begins.size(), 1);

    click (*ratio[4]);
    EXPECT_EQ (gestures.begins.size(), 2);
    EXPECT_EQ (gestures.ends.size(), 2);
    EXPECT_EQ (litRatioIndex (*editor), 4);

    processor->removeListener (&gestures);
}

TEST_F (EditorTest, TrimAndPowerToggleTheirParameters)
{
    const std::pair<juce::Button*, const char*> cases[] = { { &Access::trimButton (*editor), "trim" },
                                                            { &Access::powerSwitch (*editor), "active" } };

    for (const auto& [button, paramID] : cases)
    {
        SCOPED_TRACE (paramID);
        // Both buttons start lit, so one click must switch the parameter to 0. Setting it back to
        // 1 from the processor's side then tests the opposite direction and leaves the button lit
        // again.
        click (*button);
        EXPECT_FALSE (button->getToggleState());
        EXPECT_EQ (testhelpers::rawValue (*processor, paramID), 0.0f);

        testhelpers::setPlain (*processor, paramID, 1.0f);
        EXPECT_TRUE (button->getToggleState());
    }
}

TEST_F (EditorTest, AfterAnyModeClickExactlyOneModeButtonIsLit)
{
    auto& gr = Access::grButton (*editor);
    auto& out = Access::outButton (*editor);

    // The order clicks each button both when it is dark and when it is already lit. The repeated
    // clicks matter most: a plain toggle would go out on the second one and leave no mode button
    // lit.
    const std::pair<juce::Button*, vuskcomp::gui::VuMeter::Mode> clicks[] = { { &gr, vuskcomp::gui::VuMeter::gainReduction },
                                                                              { &out, vuskcomp::gui::VuMeter::outputLevel },
                                                                              { &out, vuskcomp::gui::VuMeter::outputLevel },
                                                                              { &gr, vuskcomp::gui::VuMeter::gainReduction },
                                                                              { &gr, vuskcomp::gui::VuMeter::gainReduction },
                                                                              { &out, vuskcomp::gui::VuMeter::outputLevel } };

    for (const auto& [button, mode] : clicks)
    {
        click (*button);
        EXPECT_EQ (gr.getToggleState(), mode == vuskcomp::gui::VuMeter::gainReduction);
        EXPECT_EQ (out.getToggleState(), mode == vuskcomp::gui::VuMeter::outputLevel);
        EXPECT_EQ (Access::vuMeter (*editor).getMode(), mode);
        EXPECT_EQ (processor->getMeterMode(), (int) mode);
    }
}

TEST_F (EditorTest, MeterModeSurvivesReopeningAndTravelsWithTheState)
{
    click (Access::outButton (*editor));
    // The processor stays alive while the editor is replaced, so the new editor can learn the mode
    // from it.
    closeEditor();
    openEditor();
    EXPECT_TRUE (Access::outButton (*editor).getToggleState());
    EXPECT_FALSE (Access::grButton (*editor).getToggleState());
    EXPECT_EQ (Access::vuMeter (*editor).getMode(), vuskcomp::gui::VuMeter::outputLevel);

    juce::MemoryBlock saved;
    processor->getStateInformation (saved);
    closeEditor();

    // A fresh processor, so the output mode can reach it only through the saved bytes. It is
    // declared before the editors that refer to it and is therefore destroyed after them.
    auto restored = testhelpers::makePrepared();
    restored->setStateInformation (saved.getData(), (int) saved.getSize());
    {
        // The inner scope destroys this editor before the next one is built on the same processor.
        // Its last click selects GR, the opposite of the restored mode, so the next editor cannot
        // pass by reading the old state.
        vuskcomp::VuskCompAudioProcessorEditor other (*restored, environment());
        EXPECT_TRUE (Access::outButton (other).getToggleState());
        EXPECT_EQ (Access::vuMeter (other).getMode(), vuskcomp::gui::VuMeter::outputLevel);

        click (Access::grButton (other));
    }

    // And back: the GR choice is what the next editor of that instance opens with.
    vuskcomp::VuskCompAudioProcessorEditor reopened (*restored, environment());
    EXPECT_TRUE (Access::grButton (reopened).getToggleState());
    EXPECT_EQ (Access::vuMeter (reopened).getMode(), vuskcomp::gui::VuMeter::gainReduction);
}
} // namespace
