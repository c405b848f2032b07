#pragma once

#include <juce_graphics/juce_graphics.h>

/** The product's four brand colours, shared by the processor and the editor sources. */
namespace vuskcolour
{
inline const juce::Colour blood { 0xFFB01020 };
inline const juce::Colour bone { 0xFFE6E2D8 };
inline const juce::Colour chrome { 0xFFB9BCC0 };
inline const juce::Colour dimChrome { 0xFF6D7176 };
} // namespace vuskcolour
