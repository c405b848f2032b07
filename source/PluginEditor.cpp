/*
 * Builds the plug-in window, binds its controls to the processor's parameters, moves the VU needle
 * and runs the update check. The constructor sets up the controls first and sizes the window after
 * them, because sizing calls resized(), which places the controls and stores the areas that
 * paint() later draws. Knobs, buttons and switches reach the parameters through attachments, while
 * the meter mode is kept by the processor and mirrored here. A timer drains the processor's peak
 * values, smooths them and passes the reading to the meter. The update check runs on its own
 * thread, and its result decides what the status link shows and what the next click on it does.
 */
#include "PluginEditor.h"

#include "gui/EditorLayout.h"
#include "gui/Faceplate.h"
#include "gui/Palette.h"

#include <BinaryData.h>

#include <cmath>

namespace vuskcomp
{

namespace
{
// Read when the editor is built and written by the tick box's click handler. With another name, a
// stored choice would no longer be found and the box would fall back to on.
constexpr auto autoCheckKey = "autoCheckUpdates";
// Decoded explicitly as UTF-8, because a juce::String built from a plain char pointer expects
// ASCII.
const juce::String productName { juce::CharPointer_UTF8 (JucePlugin_Name) };
const juce::String productVersion { JucePlugin_VersionString };

namespace layout = gui::editorlayout;

// The ends of the range handed to the meter. The floor also limits the output-level target, so
// silence cannot pull the smoothed value far below the scale and delay the needle's next rise.
constexpr float meterFloorDb = -24.0f;
constexpr float meterCeilingDb = 4.0f;

/** The reading the needle rests on when a mode starts: the 0 mark for gain reduction,
    the bottom of the scale for anything else. */
float restingReading (gui::VuMeter::Mode mode) noexcept
{
    return mode == gui::VuMeter::gainReduction ? 0.0f : meterFloorDb;
}

/** Places a caption in the top of a column and the knob under it. */
void placeKnob (juce::Rectangle<int> column, juce::Label& label, juce::Slider& slider)
{
    // The column is a copy, so cutting the caption and the gap off it leaves the caller's
    // rectangle as it was; the slider gets whatever height remains.
    label.setBounds (column.removeFromTop (layout::knob::captionHeight));
    column.removeFromTop (layout::knob::captionGap);
    slider.setBounds (column);
}

/** The bold caption font of the faceplate and of the controls' captions. A label keeps only
    its height: the look-and-feel draws label text plain. */
juce::Font silkscreen (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
}
} // namespace

//==============================================================================
VuskCompAudioProcessorEditor::VuskCompAudioProcessorEditor (VuskCompAudioProcessor& p, Environment environment)
    : AudioProcessorEditor (&p),
      audioProcessor (p),
      theme (lookAndFeel.getTheme())
{
    // Set before any child is added, so that the controls find this look-and-feel through their
    // parent.
    setLookAndFeel (&lookAndFeel);

    setUpKnob (inputKnob, ID::input, gui::captions::input, true);
    setUpKnob (outputKnob, ID::output, gui::captions::output, true);
    setUpKnob (attackKnob, ID::attack, gui::captions::attack, false);
    setUpKnob (releaseKnob, ID::release, gui::captions::release, false);
    setUpKnob (mixKnob, ID::mix, gui::captions::mix, false);

    setUpRatioButtons();
    setUpSwitches();
    setUpMeter();

    logo = juce::ImageCache::getFromMemory (BinaryData::VUSK_LOGO_RED_png, BinaryData::VUSK_LOGO_RED_pngSize);

    // Must come before setUpUpdateWidgets(), which reads the tick box's state from the settings
    // without testing the pointer.
    openSettings (environment);
    setUpUpdateWidgets();

    // Has to be set before the automatic check at the end of the constructor, or that check would
    // go to the default server.
    if (! environment.versionFileUrl.isEmpty())
        updateChecker.setVersionFileUrl (environment.versionFileUrl);

    // Calls resized(), so the controls, and above all the ratio buttons, must exist by now:
    // layOutRatio() places nothing while their array is empty.
    setSize (layout::editorWidth, layout::editorHeight);
    // The smoothing factors in timerCallback() apply once per tick, so another rate here would
    // also change how fast the needle moves.
    startTimerHz (30);

    // The box already holds the stored choice, or on when nothing was stored, so a first run
    // checks as soon as the editor opens.
    if (autoCheckButton.getToggleState())
        startUpdateCheck();
}

VuskCompAudioProcessorEditor::~VuskCompAudioProcessorEditor()
{
    // The look-and-feel is a member and is destroyed before the Component base, so the editor must
    // let go of it first.
    setLookAndFeel (nullptr);
}

//==============================================================================
void VuskCompAudioProcessorEditor::setUpKnob (Knob& knob, const juce::String& paramID, const gui::captions::ControlText& text, bool large)
{
    auto& slider = knob.slider;
    slider.setTooltip (text.tooltip);
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, layout::knob::valueBoxWidth, layout::knob::valueBoxHeight);
    slider.setColour (juce::Slider::textBoxTextColourId, theme.textDim);
    // Angles run clockwise from the top: the knob starts at 225 degrees, lower left, and ends at
    // 495, which is 135 degrees or lower right, a sweep of 270. The last argument stops a drag at
    // the ends instead of wrapping round.
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f,
                                juce::MathConstants<float>::pi * 2.75f,
                                true);
    addAndMakeVisible (slider);
    // The value box was built while the slider had no parent, with the default look's
    // colours (a grey outline); rebuild it from the editor's look-and-feel.
    slider.sendLookAndFeelChange();

    auto& label = knob.label;
    label.setText (text.caption, juce::dontSendNotification);
    label.setFont (silkscreen (large ? layout::knob::largeCaptionFontHeight : layout::knob::smallCaptionFontHeight));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, theme.text);
    addAndMakeVisible (label);

    // Takes the range and the current value from the parameter, then carries changes both ways.
    // The parameter ID must exist in the tree.
    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, paramID, slider);
}

void VuskCompAudioProcessorEditor::setUpRatioButtons()
{
    for (const auto& name : ratioNames())
    {
        // The size before this button is added is its own position: the first gets 0, the next 1.
        // The click handler keeps it by value as the choice to ask for.
        const auto index = ratioButtons.size();
        auto* button = new juce::ToggleButton (name);
        // The lit button follows the parameter; a click only asks for a new value.
        button->setClickingTogglesState (false);
        // The attachment is created further down, which works because it is looked up at the click
        // and not here. It takes the plain choice index, not a 0 to 1 value, and wraps the change
        // in one complete gesture for the host.
        button->onClick = [this, index] { ratioAttachment->setValueAsCompleteGesture ((float) index); };
        ratioButtons.add (button);
        addAndMakeVisible (button);
    }

    // Relies on ratioNames() holding at least one name, since getLast() returns null on an empty
    // array.
    ratioButtons.getLast()->setTooltip (gui::captions::allRatiosTooltip);

    auto& ratio = *audioProcessor.apvts.getParameter (ID::ratio);
    ratioAttachment = std::make_unique<juce::ParameterAttachment> (
        ratio,
        [this] (float plainValue) {
            // The plain value of a choice parameter is its index, so 2.0 lights the third button
            // and puts out the others. Clicks, automation and restored states all light the
            // buttons through this callback.
            const auto lit = juce::roundToInt (plainValue);
            for (int i = 0; i < ratioButtons.size(); ++i)
                ratioButtons[i]->setToggleState (i == lit, juce::dontSendNotification);
        },
        nullptr);
    // Runs the callback once with the current value. Without it no button would be lit until the
    // parameter next changed, and the buttons must already exist for it to have an effect.
    ratioAttachment->sendInitialUpdate();
}

void VuskCompAudioProcessorEditor::setUpSwitches()
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    addAndMakeVisible (trimButton);
    trimButton.setTooltip (gui::captions::trim.tooltip);
    trimAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, ID::trim, trimButton);

    addAndMakeVisible (powerSwitch);
    powerSwitch.setTooltip (gui::captions::power.tooltip);
    powerAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, ID::active, powerSwitch);

    powerLabel.setText (gui::captions::power.caption, juce::dontSendNotification);
    powerLabel.setFont (silkscreen (layout::meterBox::powerLabelFontHeight));
    powerLabel.setJustificationType (juce::Justification::centred);
    powerLabel.setColour (juce::Label::textColourId, theme.text);
    addAndMakeVisible (powerLabel);
}

void VuskCompAudioProcessorEditor::setUpMeter()
{
    addAndMakeVisible (vuMeter);

    for (auto* button : { &grButton, &outButton })
    {
        // GR and OUT act as a radio pair: the meter mode alone decides which one is lit.
        button->setClickingTogglesState (false);
        addAndMakeVisible (button);
    }

    grButton.setTooltip (gui::captions::gainReduction.tooltip);
    outButton.setTooltip (gui::captions::outputLevel.tooltip);
    grButton.onClick = [this] { setMeterMode (gui::VuMeter::gainReduction); };
    outButton.onClick = [this] { setMeterMode (gui::VuMeter::outputLevel); };

    // Starts from the processor's mode, so a reopened editor shows the one last chosen. No button
    // is lit before this call.
    setMeterMode (static_cast<gui::VuMeter::Mode> (audioProcessor.getMeterMode()));
}

//==============================================================================
juce::PropertiesFile::Options VuskCompAudioProcessorEditor::settingsOptions()
{
    juce::PropertiesFile::Options options;
    options.applicationName = productName;
    options.filenameSuffix = "settings";
    options.folderName = "VUSK";
    options.osxLibrarySubFolder = "Application Support";
    options.commonToAllUsers = false;
    options.ignoreCaseOfKeyNames = false;
    options.doNotSave = false;
    // A changed value waits up to three seconds before it is written, unless saveIfNeeded() is
    // called sooner.
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void VuskCompAudioProcessorEditor::openSettings (const Environment& environment)
{
    const auto options = settingsOptions();
    // Without a given file the path is worked out from the options; with one, the file's own path
    // counts and the naming options play no part. Either way the pointer is set, which the widgets
    // rely on.
    settings = environment.settingsFile == juce::File()
                   ? std::make_unique<juce::PropertiesFile> (options)
                   : std::make_unique<juce::PropertiesFile> (environment.settingsFile, options);
}

void VuskCompAudioProcessorEditor::setUpUpdateWidgets()
{
    addAndMakeVisible (statusLink);
    statusLink.setStatus (gui::captions::checkForUpdates, theme.textDim);
    statusLink.onClick = [this] { statusLinkClicked(); };

    autoCheckButton.setTooltip (gui::captions::autoCheck.tooltip);
    // A missing key reads as true. No notification is sent, so loading the choice does not run the
    // handler that writes it.
    autoCheckButton.setToggleState (settings->getBoolValue (autoCheckKey, true), juce::dontSendNotification);
    autoCheckButton.onClick = [this] {
        // Written at once: another instance may open its editor before the save timer fires.
        settings->setValue (autoCheckKey, autoCheckButton.getToggleState());
        settings->saveIfNeeded();
    };
    addAndMakeVisible (autoCheckButton);
}

void VuskCompAudioProcessorEditor::startUpdateCheck()
{
    statusLink.setStatus (gui::captions::checking, theme.textDim);

    if (updateCheckPending)
        return; // the running check will deliver its result

    // The last check has delivered, but its thread may not have quite ended yet; without
    // this wait a quick click would be swallowed. A thread that does not end, or a new one
    // that cannot start, shows as a failed check rather than "CHECKING..." for good.
    constexpr int lastThreadEndMs = 2000;

    // Returns at once when no thread is running, as on the first check; otherwise it blocks the
    // message thread for up to two seconds.
    if (updateChecker.waitForThreadToExit (lastThreadEndMs))
    {
        // The version and the callback are replaced here, after the wait, so no checker thread is
        // running that could be reading them.
        updateChecker.currentVersion = productVersion;
        // The result may arrive after the editor has gone; the safe pointer then reads null.
        updateChecker.onResult = [safeThis = juce::Component::SafePointer<VuskCompAudioProcessorEditor> (this)] (update::UpdateChecker::Result result) {
            if (auto* editor = safeThis.getComponent())
                editor->showUpdateResult (result);
        };

        // Raised before the start, so the flag is up whenever the result arrives. If the start
        // fails, the call at the end lowers it again.
        updateCheckPending = true;

        if (startCheckerThread())
            return;
    }

    // Reached when the old thread did not end in time or the new one did not start. It also clears
    // the pending flag, so the next click can try again.
    showUpdateResult (update::UpdateChecker::failure());
}

void VuskCompAudioProcessorEditor::showUpdateResult (const update::UpdateChecker::Result& result)
{
    // Lowered for every outcome, failures included; left up, it would make each later click stop
    // at "checking".
    updateCheckPending = false;
    // Kept because statusLinkClicked() decides from it whether to open a page or to check again.
    lastUpdateResult = result;

    if (result.failed)
    {
        statusLink.setStatus (gui::captions::checkFailed, theme.textDim);
        statusLink.setTooltip (gui::captions::checkFailedTooltip);
    }
    else if (result.updateAvailable)
    {
        statusLink.setStatus (gui::captions::updateAvailable + result.version, vuskcolour::blood);
        statusLink.setTooltip (result.notes.isNotEmpty() ? result.notes : juce::String (gui::captions::updateAvailableTooltip));
    }
    else
    {
        statusLink.setStatus (gui::captions::upToDate, theme.textDim);
        statusLink.setTooltip (gui::captions::upToDateTooltip);
    }
}

void VuskCompAudioProcessorEditor::statusLinkClicked()
{
    // Once an update with an address is known, a click opens the page. In every other case,
    // including an update without an address, it starts a new check.
    if (! lastUpdateResult.updateAvailable || lastUpdateResult.url.isEmpty())
    {
        startUpdateCheck();
        return;
    }

    // The checker already vets the server's address; checked again here because whatever
    // passes goes straight to the browser.
    const auto& url = lastUpdateResult.url;
    // An address that does not pass is replaced by the download page, so the click still leads
    // somewhere.
    openUrl (update::UpdateChecker::isSafeDownloadUrl (url) ? url : update::UpdateChecker::downloadPageUrl());
}

//==============================================================================
void VuskCompAudioProcessorEditor::timerCallback()
{
    // A state restored while the editor is open may bring another mode.
    if (const auto mode = static_cast<gui::VuMeter::Mode> (audioProcessor.getMeterMode()); mode != vuMeter.getMode())
        showMeterMode (mode);

    // Each exchange takes the peak gathered since the last tick and resets it, so a peak counts
    // once. Both are drained in either mode, so a change of mode does not bring up an old peak.
    const auto grDb = audioProcessor.grPeakDb.exchange (0.0f);
    const auto power = audioProcessor.outPeakPower.exchange (0.0f);

    if (vuMeter.getMode() != gui::VuMeter::gainReduction)
    {
        // The power is a mean square, and the 18 dB offset puts the 0 mark at -18 dB, a power of
        // about 0.016. The tiny addend keeps log10 finite: zero power gives -100 + 18 = -82, which
        // the floor lifts to -24.
        const auto target = juce::jmax (10.0f * std::log10 (power + 1.0e-10f) + 18.0f, meterFloorDb);
        // Covers 12 percent of the remaining distance per tick, so after 30 ticks about 2 percent
        // of a step is left.
        meterValue += (target - meterValue) * 0.12f;
    }
    else
    {
        // The processor reports reduction as a positive number and the scale runs downwards. With
        // 6 dB reported and the needle at 0, the target is -6 and the first tick reaches -3.3;
        // going back from -6 to 0, the first tick only reaches -4.92.
        const auto target = -grDb;
        // Falls fast into more reduction, recovers slowly towards 0.
        const auto k = meterValue > target ? 0.55f : 0.18f;
        meterValue += (target - meterValue) * k;

        // The smoothing only creeps towards 0, so the last hundredth is cut off. This also keeps
        // the gain-reduction reading from going above 0.
        if (meterValue > -0.01f)
            meterValue = 0.0f;
    }

    // One overflowing block would otherwise leave the smoothing stuck on NaN for good.
    if (! std::isfinite (meterValue))
        meterValue = restingReading (vuMeter.getMode());

    // Only the shown value is limited at the top. A loud output can carry meterValue past the
    // ceiling, and the needle then stays at the end until the smoothed value has come back down.
    vuMeter.setValue (juce::jlimit (meterFloorDb, meterCeilingDb, meterValue));
}

void VuskCompAudioProcessorEditor::setMeterMode (gui::VuMeter::Mode mode)
{
    // The processor has to be told as well: timerCallback() compares its mode with the meter's and
    // would otherwise switch the meter back on the next tick.
    audioProcessor.setMeterMode ((int) mode);
    showMeterMode (mode);
}

void VuskCompAudioProcessorEditor::showMeterMode (gui::VuMeter::Mode mode)
{
    // Leaves the processor alone, so the timer can call it to follow a restored state. The reading
    // restarts because a value from one mode means nothing on the other's scale.
    vuMeter.setMode (mode);
    grButton.setToggleState (mode == gui::VuMeter::gainReduction, juce::dontSendNotification);
    outButton.setToggleState (mode == gui::VuMeter::outputLevel, juce::dontSendNotification);
    meterValue = restingReading (mode);
}

//==============================================================================
void VuskCompAudioProcessorEditor::resized()
{
    const auto frame = layout::frameFor (getLocalBounds());
    leftEar = frame.leftEar;
    rightEar = frame.rightEar;
    headerArea = frame.header;
    footerArea = frame.footer;
    layOutFooter();

    const auto boxes = layout::sectionBoxes (frame.body);
    static_assert (gui::captions::sectionTitles.size() == std::tuple_size_v<decltype (boxes)>, "one title per box");
    // resized() can run more than once; without clearing, the boxes of earlier sizes would be
    // painted too.
    sections.clear();
    for (size_t i = 0; i < boxes.size(); ++i)
        sections.push_back ({ boxes[i], gui::captions::sectionTitles[i] });

    layOutGain (layout::sectionContent (boxes[layout::gainSection], layout::gainSection));
    layOutTime (layout::sectionContent (boxes[layout::timeSection], layout::timeSection));
    layOutRatio (layout::sectionContent (boxes[layout::ratioSection], layout::ratioSection));
    layOutMeterAndMix (layout::sectionContent (boxes[layout::meterSection], layout::meterSection));
}

void VuskCompAudioProcessorEditor::layOutFooter()
{
    using namespace layout::footer;

    // Cut from a copy, because paint() needs the whole footer area.
    auto footer = footerArea;
    statusLink.setBounds (footer.removeFromRight (statusLinkWidth).withSizeKeepingCentre (statusLinkWidth, widgetHeight));
    footer.removeFromRight (widgetGap);
    autoCheckButton.setBounds (footer.removeFromRight (autoCheckWidth).withSizeKeepingCentre (autoCheckWidth, widgetHeight));
}

void VuskCompAudioProcessorEditor::layOutGain (juce::Rectangle<int> content)
{
    const auto padding = layout::gainBox::columnPadding;
    // After this cut, content is the right half. An odd width gives the right knob the extra
    // pixel: 201 splits into 100 and 101.
    const auto left = content.removeFromLeft (content.getWidth() / 2);
    placeKnob (left.reduced (padding, 0), inputKnob.label, inputKnob.slider);
    placeKnob (content.reduced (padding, 0), outputKnob.label, outputKnob.slider);
}

void VuskCompAudioProcessorEditor::layOutTime (juce::Rectangle<int> content)
{
    const auto gap = layout::timeBox::rowGap;
    const auto top = content.removeFromTop (content.getHeight() / 2);
    placeKnob (top.withTrimmedBottom (gap), attackKnob.label, attackKnob.slider);
    placeKnob (content.withTrimmedBottom (gap), releaseKnob.label, releaseKnob.slider);
}

void VuskCompAudioProcessorEditor::layOutRatio (juce::Rectangle<int> content)
{
    // Also keeps the division below from dividing by zero.
    if (ratioButtons.isEmpty())
        return;

    // Any remainder of the division stays empty at the bottom.
    const auto rowHeight = content.getHeight() / ratioButtons.size();
    // The padding comes off the top and the bottom of each row, so neighbouring buttons stand
    // twice that far apart.
    for (auto* button : ratioButtons)
        button->setBounds (content.removeFromTop (rowHeight).reduced (0, layout::ratioBox::buttonPadding));
}

void VuskCompAudioProcessorEditor::layOutMeterAndMix (juce::Rectangle<int> content)
{
    using namespace layout::meterBox;

    vuMeter.setBounds (content.removeFromTop (vuMeterHeight));
    content.removeFromTop (rowGap);
    // Content is cut from both sides below; this copy keeps the full row for centring the switch
    // and buttons vertically.
    const auto row = content;

    // The switch and its caption are centred in the row as one block.
    auto powerColumn = content.removeFromLeft (powerColumnWidth);
    powerLabel.setBounds (powerColumn.removeFromBottom (powerLabelHeight));
    powerSwitch.setBounds (powerColumn.getX() + (powerColumn.getWidth() - powerSwitchSize) / 2,
                           row.getY() + (row.getHeight() - powerBlockHeight) / 2,
                           powerSwitchSize,
                           powerSwitchSize);

    // Taken off before the middle is measured, so the mode buttons and TRIM share only what the
    // power and mix columns leave.
    placeKnob (content.removeFromRight (mixColumnWidth), mixKnob.label, mixKnob.slider);

    // GR above OUT, centred in the row as one block; TRIM in the space right of them.
    const auto middle = content;
    const auto modeColumn = content.removeFromLeft (modeButtonWidth);
    const auto modeX = modeColumn.getX() + (modeColumn.getWidth() - modeButtonWidth) / 2;
    const auto modeY = row.getY() + (row.getHeight() - (2 * modeButtonHeight + modeButtonGap)) / 2;
    grButton.setBounds (modeX, modeY, modeButtonWidth, modeButtonHeight);
    outButton.setBounds (modeX, modeY + modeButtonHeight + modeButtonGap, modeButtonWidth, modeButtonHeight);

    // The middle was copied before the mode column was cut from it, so that column's width is
    // added to the left edge and taken off the width, with padding on both sides.
    trimButton.setBounds (middle.getX() + modeButtonWidth + trimPadding,
                          row.getY() + (row.getHeight() - trimHeight) / 2,
                          middle.getWidth() - modeButtonWidth - 2 * trimPadding,
                          trimHeight);
}

//==============================================================================
void VuskCompAudioProcessorEditor::paint (juce::Graphics& g)
{
    // Painted first, because the ears, header, boxes and footer are drawn on top of it. Their
    // areas come from the last resized().
    gui::faceplate::paintPanel (g, getWidth(), getHeight(), theme);

    paintRackEar (g, leftEar);
    paintRackEar (g, rightEar);

    gui::faceplate::paintHeader (g, headerArea, logo, theme, silkscreen);

    for (const auto& section : sections)
        gui::faceplate::paintSectionBox (g, section.area, section.title, theme, silkscreen);

    gui::faceplate::paintFooter (g, footerArea, productName + gui::captions::versionSeparator + productVersion, theme, silkscreen);
}

void VuskCompAudioProcessorEditor::paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear) const
{
    gui::faceplate::paintRackEar (g, ear, theme);
}

} // namespace vuskcomp
