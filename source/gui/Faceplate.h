#pragma once

#include "LookAndFeel.h"

#include <juce_gui_basics/juce_gui_basics.h>

/** The painted parts of the editor's faceplate, everything on it that is not a control.
    Each draws into the rectangle it is given, in the theme's colours; captions are set in
    the font the editor hands over, at the heights of the layout table. */
namespace vuskcomp::gui::faceplate
{

/** Makes the captions' font at a given height. */
using CaptionFont = juce::Font (*) (float height);

/** The dark panel over the whole editor, with a fine grain that is the same on every paint. */
void paintPanel (juce::Graphics& g, int width, int height, const Theme& theme);

/** One rack ear with its two mounting screws; its shadow falls on the side facing the panel. */
void paintRackEar (juce::Graphics& g, juce::Rectangle<int> ear, const Theme& theme);

/** The header: the logo (or the maker's name when it cannot be shown), the model name and
    description, the character line and the red stripe along the bottom. */
void paintHeader (juce::Graphics& g, juce::Rectangle<int> header, const juce::Image& logo, const Theme& theme, CaptionFont captionFont);

/** One captioned section box. */
void paintSectionBox (juce::Graphics& g, juce::Rectangle<int> box, const juce::String& title, const Theme& theme, CaptionFont captionFont);

/** The footer's rule and, on its left, the product line. */
void paintFooter (juce::Graphics& g, juce::Rectangle<int> footer, const juce::String& productLine, const Theme& theme, CaptionFont captionFont);
} // namespace vuskcomp::gui::faceplate
