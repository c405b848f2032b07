#include "PluginEditor.h"

#include "gui/Palette.h"

#include <BinaryData.h>

#include <cmath>

namespace
{
constexpr auto autoCheckKey = "autoCheckUpdates";
const juce::String productName { "VUSK ZARA DEVAZ" };
const juce::String productVersion { "1.0.0" };

constexpr int editorWidth = 960;
constexpr int editorHeight = 420;

constexpr float meterFloorDb = -24.0f;
constexpr float meterCeilingDb = 4.0f;

/** The reading the needle rests on when a mode starts: the 0 mark for gain reduction,
    the bottom of the scale for anything else. */
float restingReading (VuMeter::Mode mode) noexcept
{
    return mode == VuMeter::gainReduction ? 0.0f : meterFloorDb;
}

/** Places a caption in the top of a column and the knob under it. */
void placeKnob (juce::Rectangle<int> column, juce::Label& label, juce::Slider& slider)
{
    label.setBounds (column.removeFromTop (14));
    column.removeFromTop (2);
    slider.setBounds (column);
}
} // namespace

//==============================================================================
VuskCompAudioProcessorEditor::VuskCompAudioProcessorEditor (VuskCompAudioProcessor& p, Environment environment)
    : AudioProcessorEditor (&p),
      audioProcessor (p),
      theme (lookAndFeel.getTheme())
{
    setLookAndFeel (&lookAndFeel);

    setUpKnob (inputKnob, ID::input, "INPUT", true);
    setUpKnob (outputKnob, ID::output, "OUTPUT", true);
    setUpKnob (attackKnob, ID::attack, "ATTACK", false);
    setUpKnob (releaseKnob, ID::release, "RELEASE", false);
    setUpKnob (mixKnob, ID::mix, "MIX", false);

    inputKnob.slider.setTooltip ("Quanto segnale entra. La soglia e' fissa: piu' alzi, piu' comprime.");
    outputKnob.slider.setTooltip ("Volume finale.");
    attackKnob.slider.setTooltip ("Quanto in fretta abbassa sui colpi. Piu' basso = piu' veloce.");
    releaseKnob.slider.setTooltip ("Quanto in fretta torna su. Dopo compressioni lunghe si allunga da solo.");
    mixKnob.slider.setTooltip ("Compressione in parallelo: sotto il 100% rimescola il segnale originale.");

    setUpRatioButtons();
    setUpSwitches();
    setUpMeter();

    logo = juce::ImageCache::getFromMemory (BinaryData::VUSK_LOGO_RED_png, BinaryData::VUSK_LOGO_RED_pngSize);

    openSettings (environment);
    setUpUpdateWidgets();

    if (! environment.versionFileUrl.isEmpty())
        updateChecker.setVersionFileUrl (environment.versionFileUrl);

    setSize (editorWidth, editorHeight);
    startTimerHz (30);

    if (autoCheckButton.getToggleState())
        startUpdateCheck();
}

VuskCompAudioProcessorEditor::~VuskCompAudioProcessorEditor()
{
    setLookAndFeel (nullptr);
}

//==============================================================================
void VuskCompAudioProcessorEditor::setUpKnob (Knob& knob, const juce::String& paramID, const juce::String& labelText, bool large)
{
    auto& slider = knob.slider;
    slider.setSliderStyle (juce::Slider::RotaryHorizontalVerticalDrag);
    slider.setTextBoxStyle (juce::Slider::TextBoxBelow, false, 80, 16);
    slider.setColour (juce::Slider::textBoxTextColourId, theme.textDim);
    slider.setRotaryParameters (juce::MathConstants<float>::pi * 1.25f,
                                juce::MathConstants<float>::pi * 2.75f,
                                true);
    addAndMakeVisible (slider);
    // The value box was built while the slider had no parent, with the default look's
    // colours (a grey outline); rebuild it from the editor's look-and-feel.
    slider.sendLookAndFeelChange();

    auto& label = knob.label;
    label.setText (labelText, juce::dontSendNotification);
    label.setFont (silkscreen (large ? 12.0f : 10.5f));
    label.setJustificationType (juce::Justification::centred);
    label.setColour (juce::Label::textColourId, theme.text);
    addAndMakeVisible (label);

    knob.attachment = std::make_unique<juce::AudioProcessorValueTreeState::SliderAttachment> (audioProcessor.apvts, paramID, slider);
}

void VuskCompAudioProcessorEditor::setUpRatioButtons()
{
    for (const auto& name : ratioNames())
    {
        const auto index = ratioButtons.size();
        auto* button = new juce::ToggleButton (name);
        // The lit button follows the parameter; a click only asks for a new value.
        button->setClickingTogglesState (false);
        button->onClick = [this, index] { ratioAttachment->setValueAsCompleteGesture ((float) index); };
        ratioButtons.add (button);
        addAndMakeVisible (button);
    }

    ratioButtons.getLast()->setTooltip ("Tutti i tasti premuti insieme: compressione esagerata e sporca.");

    auto& ratio = *audioProcessor.apvts.getParameter (ID::ratio);
    ratioAttachment = std::make_unique<juce::ParameterAttachment> (
        ratio,
        [this] (float plainValue)
        {
            const auto lit = juce::roundToInt (plainValue);
            for (int i = 0; i < ratioButtons.size(); ++i)
                ratioButtons[i]->setToggleState (i == lit, juce::dontSendNotification);
        },
        nullptr);
    ratioAttachment->sendInitialUpdate();
}

void VuskCompAudioProcessorEditor::setUpSwitches()
{
    using ButtonAttachment = juce::AudioProcessorValueTreeState::ButtonAttachment;

    addAndMakeVisible (trimButton);
    trimButton.setTooltip ("Abbassa l'uscita di quanto alzi INPUT: cambia quanto comprime, non il volume.");
    trimAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, ID::trim, trimButton);

    addAndMakeVisible (powerSwitch);
    powerSwitch.setTooltip ("Acceso: compressore attivo. Spento: segnale originale, per confrontare.");
    powerAttachment = std::make_unique<ButtonAttachment> (audioProcessor.apvts, ID::active, powerSwitch);

    powerLabel.setText ("IN", juce::dontSendNotification);
    powerLabel.setFont (silkscreen (9.5f));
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

    grButton.setTooltip ("Il VU mostra quanto sta comprimendo: fermo sullo 0, scende a sinistra.");
    outButton.setTooltip ("Il VU mostra il livello in uscita (0 VU = -18 dBFS).");
    grButton.onClick = [this] { setMeterMode (VuMeter::gainReduction); };
    outButton.onClick = [this] { setMeterMode (VuMeter::outputLevel); };

    setMeterMode (static_cast<VuMeter::Mode> (audioProcessor.getMeterMode()));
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
    options.millisecondsBeforeSaving = 3000;
    options.storageFormat = juce::PropertiesFile::storeAsXML;
    options.processLock = nullptr;
    return options;
}

void VuskCompAudioProcessorEditor::openSettings (const Environment& environment)
{
    const auto options = settingsOptions();
    settings = environment.settingsFile == juce::File()
                   ? std::make_unique<juce::PropertiesFile> (options)
                   : std::make_unique<juce::PropertiesFile> (environment.settingsFile, options);
}

void VuskCompAudioProcessorEditor::setUpUpdateWidgets()
{
    addAndMakeVisible (statusLink);
    statusLink.setStatus ("CHECK FOR UPDATES", theme.textDim);
    statusLink.onClick = [this] { statusLinkClicked(); };

    autoCheckButton.setTooltip ("Controlla automaticamente se esiste una versione piu' recente all'apertura del plugin.");
    autoCheckButton.setToggleState (settings->getBoolValue (autoCheckKey, true), juce::dontSendNotification);
    autoCheckButton.onClick = [this]
    {
        // Written at once: another instance may open its editor before the save timer fires.
        settings->setValue (autoCheckKey, autoCheckButton.getToggleState());
        settings->saveIfNeeded();
    };
    addAndMakeVisible (autoCheckButton);
}

void VuskCompAudioProcessorEditor::startUpdateCheck()
{
    statusLink.setStatus ("CHECKING...", theme.textDim);

    if (updateCheckPending)
        return; // the running check will deliver its result

    // The last check has delivered, but its thread may not have quite ended yet; without
    // this wait a quick click would be swallowed. A thread that does not end, or a new one
    // that cannot start, shows as a failed check rather than "CHECKING..." for good.
    constexpr int lastThreadEndMs = 2000;

    if (updateChecker.waitForThreadToExit (lastThreadEndMs))
    {
        updateChecker.currentVersion = productVersion;
        // The result may arrive after the editor has gone; the safe pointer then reads null.
        updateChecker.onResult = [safeThis = juce::Component::SafePointer<VuskCompAudioProcessorEditor> (this)] (UpdateChecker::Result result)
        {
            if (auto* editor = safeThis.getComponent())
                editor->showUpdateResult (result);
        };

        updateCheckPending = true;

        if (startCheckerThread())
            return;
    }

    showUpdateResult (UpdateChecker::failure());
}

void VuskCompAudioProcessorEditor::showUpdateResult (const UpdateChecker::Result& result)
{
    updateCheckPending = false;
    lastUpdateResult = result;

    if (result.failed)
    {
        statusLink.setStatus ("CHECK FAILED - RETRY", theme.textDim);
        statusLink.setTooltip ("Non sono riuscito a contattare il server degli aggiornamenti. Clicca per riprovare.");
    }
    else if (result.updateAvailable)
    {
        statusLink.setStatus ("UPDATE AVAILABLE: v" + result.version, vuskcolour::blood);
        statusLink.setTooltip (result.notes.isNotEmpty() ? result.notes : juce::String ("Clicca per scaricare."));
    }
    else
    {
        statusLink.setStatus ("UP TO DATE", theme.textDim);
        statusLink.setTooltip ("Stai usando l'ultima versione. Clicca per ricontrollare.");
    }
}

void VuskCompAudioProcessorEditor::statusLinkClicked()
{
    if (! lastUpdateResult.updateAvailable || lastUpdateResult.url.isEmpty())
    {
        startUpdateCheck();
        return;
    }

    // The checker already vets the server's address; checked again here because whatever
    // passes goes straight to the browser.
    const auto& url = lastUpdateResult.url;
    openUrl (UpdateChecker::isSafeDownloadUrl (url) ? url : UpdateChecker::downloadPageUrl());
}

//==============================================================================
void VuskCompAudioProcessorEditor::timerCallback()
{
    // A state restored while the editor is open may bring another mode.
    if (const auto mode = static_cast<VuMeter::Mode> (audioProcessor.getMeterMode()); mode != vuMeter.getMode())
        showMeterMode (mode);

    const auto grDb = audioProcessor.grPeakDb.exchange (0.0f);
    const auto power = audioProcessor.outPeakPower.exchange (0.0f);

    if (vuMeter.getMode() != VuMeter::gainReduction)
    {
        const auto target = juce::jmax (10.0f * std::log10 (power + 1.0e-10f) + 18.0f, meterFloorDb);
        meterValue += (target - meterValue) * 0.12f;
    }
    else
    {
        const auto target = -grDb;
        // Falls fast into more reduction, recovers slowly towards 0.
        const auto k = meterValue > target ? 0.55f : 0.18f;
        meterValue += (target - meterValue) * k;

        if (meterValue > -0.01f)
            meterValue = 0.0f;
    }

    // One overflowing block would otherwise leave the smoothing stuck on NaN for good.
    if (! std::isfinite (meterValue))
        meterValue = restingReading (vuMeter.getMode());

    vuMeter.setValue (juce::jlimit (meterFloorDb, meterCeilingDb, meterValue));
}

void VuskCompAudioProcessorEditor::setMeterMode (VuMeter::Mode mode)
{
    audioProcessor.setMeterMode ((int) mode);
    showMeterMode (mode);
}

void VuskCompAudioProcessorEditor::showMeterMode (VuMeter::Mode mode)
{
    vuMeter.setMode (mode);
    grButton.setToggleState (mode == VuMeter::gainReduction, juce::dontSendNotification);
    outButton.setToggleState (mode == VuMeter::outputLevel, juce::dontSendNotification);
    meterValue = restingReading (mode);
}

//==============================================================================
void VuskCompAudioProcessorEditor::resized()
{
    auto area = getLocalBounds();
    sections.clear();

    leftEar = area.removeFromLeft (26);
    rightEar = area.removeFromRight (26);
    headerArea = area.removeFromTop (84);

    area.reduce (16, 0);
    footerArea = area.removeFromBottom (30);

    {
        auto footer = footerArea;
        statusLink.setBounds (footer.removeFromRight (210).withSizeKeepingCentre (210, 18));
        footer.removeFromRight (10);
        autoCheckButton.setBounds (footer.removeFromRight (68).withSizeKeepingCentre (68, 18));
    }

    auto body = area;
    body.removeFromTop (12);
    body.removeFromBottom (10);

    {
        const auto box = body.removeFromLeft (330);
        sections.push_back ({ box, "GAIN" });
        auto content = box.withTrimmedLeft (10).withTrimmedRight (10).withTrimmedTop (26).withTrimmedBottom (8);
        const auto left = content.removeFromLeft (content.getWidth() / 2);
        placeKnob (left.reduced (6, 0), inputKnob.label, inputKnob.slider);
        placeKnob (content.reduced (6, 0), outputKnob.label, outputKnob.slider);
    }

    body.removeFromLeft (10);

    {
        const auto box = body.removeFromLeft (124);
        sections.push_back ({ box, "TIME" });
        auto content = box.withTrimmedLeft (8).withTrimmedRight (8).withTrimmedTop (24).withTrimmedBottom (4);
        const auto top = content.removeFromTop (content.getHeight() / 2);
        placeKnob (top.withTrimmedBottom (4), attackKnob.label, attackKnob.slider);
        placeKnob (content.withTrimmedBottom (4), releaseKnob.label, releaseKnob.slider);
    }

    body.removeFromLeft (10);

    {
        const auto box = body.removeFromLeft (92);
        sections.push_back ({ box, "RATIO" });

        if (! ratioButtons.isEmpty())
        {
            auto content = box.withTrimmedLeft (12).withTrimmedRight (12).withTrimmedTop (26).withTrimmedBottom (10);
            const auto rowHeight = content.getHeight() / ratioButtons.size();
            for (auto* button : ratioButtons)
                button->setBounds (content.removeFromTop (rowHeight).reduced (0, 4));
        }
    }

    body.removeFromLeft (10);

    {
        const auto box = body;
        sections.push_back ({ box, "METER & MIX" });
        auto content = box.withTrimmedLeft (12).withTrimmedRight (12).withTrimmedTop (22).withTrimmedBottom (8);

        vuMeter.setBounds (content.removeFromTop (150));
        content.removeFromTop (6);
        const auto row = content;

        auto powerColumn = content.removeFromLeft (46);
        powerLabel.setBounds (powerColumn.removeFromBottom (12));
        powerSwitch.setBounds (powerColumn.getX() + (powerColumn.getWidth() - 38) / 2,
                               row.getY() + (row.getHeight() - 50) / 2,
                               38,
                               38);

        placeKnob (content.removeFromRight (84), mixKnob.label, mixKnob.slider);

        const auto middle = content;
        const auto modeColumn = content.removeFromLeft (54);
        const auto modeX = modeColumn.getX() + (modeColumn.getWidth() - 54) / 2;
        const auto modeY = row.getY() + (row.getHeight() - 60) / 2;
        grButton.setBounds (modeX, modeY, 54, 28);
        outButton.setBounds (modeX, modeY + 32, 54, 28);

        trimButton.setBounds (middle.getX() + 54 + 4,
                              row.getY() + (row.getHeight() - 28) / 2,
                              middle.getWidth() - 54 - 8,
                              28);
    }
}

//==============================================================================
void VuskCompAudioProcessorEditor::paint (juce::Graphics& g)
{
    const auto width = getWidth();
    const auto height = getHeight();

    g.setGradientFill (juce::ColourGradient (theme.panelTop, 0.0f, 0.0f, theme.panelBottom, 0.0f, (float) height, false));
    g.fillAll();

    // Seeded afresh on every paint so that the grain never shimmers between repaints.
    juce::Random grain (5);
    for (int y = 0; y < height; y += 2)
    {
        const auto light = grain.nextBool();
        const auto strength = grain.nextFloat();
        g.setColour ((light ? juce::Colours::white : juce::Colours::black).withAlpha (0.012f + 0.012f * strength));
        g.fillRect (0, y, width, 1);
    }

    paintRackEar (g, leftEar);
    paintRackEar (g, rightEar);

    g.setColour (vuskcolour::blood);
    g.fillRect (headerArea.getX(), headerArea.getBottom() - 4, headerArea.getWidth(), 4);

    const juce::Rectangle<int> content (headerArea.getX() + 16,
                                        headerArea.getY() + 10,
                                        juce::jmax (0, headerArea.getWidth() - 16),
                                        juce::jmax (0, headerArea.getHeight() - 22));
    int taken = 0;

    if (logo.isValid())
    {
        const auto logoWidth = (int) ((float) logo.getWidth() / (float) logo.getHeight() * (float) content.getHeight());
        g.drawImage (logo, content.getX(), content.getY(), logoWidth, content.getHeight(),
                     0, 0, logo.getWidth(), logo.getHeight());
        taken = juce::jmin (content.getWidth(), logoWidth + 4);
    }
    else
    {
        g.setColour (vuskcolour::blood);
        g.setFont (silkscreen (36.0f));
        g.drawText ("VUSK", content.withWidth (juce::jmin (content.getWidth(), 120)), juce::Justification::centredLeft, true);
        taken = juce::jmin (content.getWidth(), 120);
    }

    const auto nameTrim = content.getHeight() / 2 - 21;
    const auto nameSpace = juce::jmax (0, content.getHeight() - nameTrim);
    const juce::Rectangle<int> nameRow (content.getX() + taken,
                                        content.getY() + nameTrim,
                                        content.getWidth() - taken,
                                        juce::jmin (nameSpace, 28));
    g.setColour (theme.text);
    g.setFont (silkscreen (25.0f));
    g.drawText ("ZARA  DEVAZ", nameRow, juce::Justification::centredLeft, true);

    g.setColour (theme.textDim);
    g.setFont (silkscreen (8.5f));
    g.drawText ("FET LIMITING AMPLIFIER", juce::Rectangle<int> (nameRow.getX(), nameRow.getBottom(), 260, 12),
                juce::Justification::centredLeft, true);

    g.setFont (silkscreen (9.0f));
    g.drawText ("SMOOTH  /  WARM  /  CLEAN",
                juce::Rectangle<int> (headerArea.getX(), headerArea.getY(),
                                      juce::jmax (0, headerArea.getWidth() - 16),
                                      juce::jmax (0, headerArea.getHeight() - 4)),
                juce::Justification::centredRight, true);

    const auto titleFont = silkscreen (9.5f);
    for (const auto& section : sections)
    {
        const auto box = section.area;
        g.setColour (theme.well);
        g.fillRoundedRectangle (box.toFloat(), 4.0f);
        g.setColour (theme.edge);
        g.drawRoundedRectangle (box.toFloat().reduced (0.5f), 4.0f, 1.0f);

        const auto titleWidth = (int) std::ceil (juce::GlyphArrangement::getStringBounds (titleFont, section.title).getWidth());
        g.setColour (vuskcolour::blood.withAlpha (0.95f));
        g.setFont (titleFont);
        g.drawText (section.title, juce::Rectangle<int> (box.getX() + 12, box.getY() + 5, titleWidth + 6, 12),
                    juce::Justification::centredLeft, true);

        g.setColour (theme.edge);
        g.fillRect (box.getX() + titleWidth + 20, box.getY() + 11, box.getWidth() - titleWidth - 34, 1);
    }

    g.setColour (theme.edge);
    g.fillRect (footerArea.getX(), footerArea.getY(), footerArea.getWidth(), 1);
    g.setColour (theme.textDim);
    g.setFont (silkscreen (10.0f));
    g.drawText (productName + "  v" + productVersion, footerArea.reduced (2, 0), juce::Justification::centredLeft, true);
}

void VuskCompAudioProcessorEditor::paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear) const
{
    const auto r = ear.toFloat();
    g.setColour (theme.rackEar);
    g.fillRect (r);

    const auto cx = r.getX() + r.getWidth() / 2.0f;
    for (const auto cy : { r.getY() + 34.0f, r.getBottom() - 34.0f })
    {
        g.setColour (juce::Colour (0xE60A0A0B));
        g.fillRoundedRectangle (cx - 5.0f, cy - 8.0f, 10.0f, 16.0f, 5.0f);

        g.setGradientFill (juce::ColourGradient (vuskcolour::chrome, cx - 4.5f, cy - 4.5f,
                                                 juce::Colour (0xFF4A4D52), cx + 4.5f, cy + 4.5f, false));
        g.fillEllipse (cx - 4.5f, cy - 4.5f, 9.0f, 9.0f);

        g.setColour (juce::Colour (0xFF2A2C30));
        g.drawLine (cx - 2.5f, cy, cx + 2.5f, cy, 1.2f);
    }

    // The shadow falls on the side that faces the panel.
    const auto edgeWidth = juce::jmin (1.5f, r.getWidth());
    const auto edgeX = ear.getX() == 0 ? r.getRight() - edgeWidth : r.getX();
    g.setColour (juce::Colours::black.withAlpha (0.45f));
    g.fillRect (juce::Rectangle<float> (edgeX, r.getY(), edgeWidth, r.getHeight()));
}
