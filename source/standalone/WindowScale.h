#pragma once

#include <juce_graphics/juce_graphics.h>

namespace vuskcomp::standalone
{

/** The editor scale (AudioProcessorEditor::setScaleFactor) at which the Standalone window fits
    the screen's work area.

    editorSize is the editor's size at scale 1 and frame what the window adds around it (title
    bar, border, notices), both in the desktop's logical pixels, as is workArea; desktopScale is
    the desktop's physical pixels per logical pixel. The window's scale on the screen is the
    desktop's scale times the editor's: this is the largest of the desktop's scale and the
    quarter steps below it, down to 0.5, whose window fits, over the desktop's scale. 1 when the
    window fits as it is; the smallest step when nothing fits. */
float editorScaleToFit (juce::Point<int> editorSize, juce::Point<int> frame, juce::Rectangle<int> workArea, double desktopScale);

} // namespace vuskcomp::standalone
