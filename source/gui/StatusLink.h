/*
 * Declares a button whose look is just its text and colour. Both are set in one call, so a new
 * message cannot appear in the old message's colour.
 */
#pragma once

#include "Captions.h"
#include "Palette.h"

#include <juce_gui_basics/juce_gui_basics.h>

namespace vuskcomp::gui
{

/** The clickable update status text in the editor's footer: right-aligned, no frame. */
class StatusLink final : public juce::Button
{
public:
    StatusLink();
    ~StatusLink() override;

    void setStatus (juce::String newText, juce::Colour newColour);

    // The reference sees later setStatus() calls; copy it to keep an old text.
    const juce::String& getStatusText() const noexcept { return text; }
    juce::Colour getStatusColour() const noexcept { return colour; }

protected:
    void paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown) override;

private:
    juce::String text { captions::checkForUpdates };
    juce::Colour colour { vuskcolour::dimChrome };

    JUCE_DECLARE_NON_COPYABLE_WITH_LEAK_DETECTOR (StatusLink)
};

} // namespace vuskcomp::gui
