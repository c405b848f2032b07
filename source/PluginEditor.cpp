#include "PluginEditor.h"

VuskCompAudioProcessorEditor::VuskCompAudioProcessorEditor (VuskCompAudioProcessor& p)
    : AudioProcessorEditor (&p), audioProcessor (p)
{
    setSize (960, 420);
}

VuskCompAudioProcessorEditor::~VuskCompAudioProcessorEditor() = default;

void VuskCompAudioProcessorEditor::paint (juce::Graphics& g) { g.fillAll (juce::Colours::black); }

void VuskCompAudioProcessorEditor::resized() {}

void VuskCompAudioProcessorEditor::timerCallback() {}
