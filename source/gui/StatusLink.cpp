/*
 * Shows a status string as a clickable label with no frame. setStatus() replaces text and colour
 * together and asks for a repaint; paintButton() then draws whatever was stored last.
 */
#include "gui/StatusLink.h"

namespace vuskcomp::gui
{

StatusLink::StatusLink()
    : juce::Button ("update status")
{
    setMouseCursor (juce::MouseCursor::PointingHandCursor);
}

StatusLink::~StatusLink() = default;

void StatusLink::setStatus (juce::String newText, juce::Colour newColour)
{
    text = std::move (newText);
    colour = newColour;
    repaint();
}

void StatusLink::paintButton (juce::Graphics& g, bool shouldDrawButtonAsHighlighted, bool shouldDrawButtonAsDown)
{
    const auto highlighted = shouldDrawButtonAsHighlighted || shouldDrawButtonAsDown;

    // Hover and press share one look, shifted away from the current colour so it works for light
    // and dark ones.
    g.setColour (highlighted ? colour.contrasting (0.3f) : colour);
    g.setFont (juce::Font (juce::FontOptions (10.0f, juce::Font::bold)));
    g.drawText (text, getLocalBounds().toFloat(), juce::Justification::centredRight, true);
}

} // namespace vuskcomp::gui
