#pragma once

#include <juce_graphics/juce_graphics.h>

/** Every colour the product draws with, by role. The four brand colours come first; the
    groups below them belong to one part each, so that a shade is changed in one place.
    Alpha variants (a colour "at" some opacity) are made where they are drawn. */
namespace vuskcolour
{

inline const juce::Colour blood { 0xFFB01020 };
inline const juce::Colour bone { 0xFFE6E2D8 };
inline const juce::Colour chrome { 0xFFB9BCC0 };
inline const juce::Colour dimChrome { 0xFF6D7176 };

/** The plain black and white that shadows, sheens and the panel's grain are made of. */
inline const juce::Colour shadow { 0xFF000000 };
inline const juce::Colour light { 0xFFFFFFFF };

/** The faceplate: its panel, rack ears and section boxes. */
namespace panel
{
inline const juce::Colour top { 0xFF1A1B1E };
inline const juce::Colour bottom { 0xFF0E0F11 };
inline const juce::Colour rackEar { 0xFF232528 };
inline const juce::Colour edge { 0xFF2B2E32 };
inline const juce::Colour well { 0xFF141517 };
inline const juce::Colour earSlot { 0xE60A0A0B };
inline const juce::Colour screwShade { 0xFF4A4D52 };
inline const juce::Colour screwSlot { 0xFF2A2C30 };
} // namespace panel

/** The rotary knobs. */
namespace knob
{
inline const juce::Colour bezelMid { 0xFF85898E };
inline const juce::Colour bezelShade { 0xFF3A3D41 };
inline const juce::Colour capLight { 0xFF3C3F43 };
inline const juce::Colour capShade { 0xFF0E0F11 };
inline const juce::Colour knurlLight { 0xFF45484C };
inline const juce::Colour knurlShade { 0xFF141618 };
} // namespace knob

/** The push-buttons. */
namespace pushButton
{
inline const juce::Colour faceTop { 0xFF2A2D31 };
inline const juce::Colour faceBottom { 0xFF141618 };
inline const juce::Colour hover { 0x0FFFFFFF };
inline const juce::Colour lampOff { 0xFF2E3135 };
} // namespace pushButton

/** The round power switch. */
namespace powerSwitch
{
inline const juce::Colour bezelShade { 0xFF2A2D31 };
inline const juce::Colour litCapShade { 0xFF5C0810 };
inline const juce::Colour darkCapTop { 0xFF232629 };
inline const juce::Colour darkCapBottom { 0xFF101214 };
inline const juce::Colour darkIcon { 0xFF70757A };
} // namespace powerSwitch

/** The backlit VU meter. */
namespace meter
{
inline const juce::Colour housing { 0xFF0B0C0D };
inline const juce::Colour faceLit { 0xFFF6EDD2 };
inline const juce::Colour faceShade { 0xFFD9CBA3 };
inline const juce::Colour ink { 0xFF1B1B1B };
inline const juce::Colour needle { 0xFF111111 };
inline const juce::Colour needleShadow { 0x2E000000 };
inline const juce::Colour glassSheen { 0x1AFFFFFF };
inline const juce::Colour faceRim { 0x80000000 };
} // namespace meter

/** The tooltip box; its text and outline are brand colours. */
inline const juce::Colour tooltipBackground { 0xFF0D0E0F };

/** The render tool's pictures: a white page, grey grid, dark text, the brand red for gain
    reduction and a set of curve colours that stay apart on white. */
namespace plot
{
inline const juce::Colour page { 0xFFFFFFFF };
inline const juce::Colour panel { 0xFFF7F7F5 };
inline const juce::Colour grid { 0xFFDADAD6 };
inline const juce::Colour frame { 0xFF8A8A86 };
inline const juce::Colour text { 0xFF202020 };
inline const juce::Colour dimText { 0xFF5A5A5A };
inline const juce::Colour inputLevel { 0xFFB4B4AE };
inline const juce::Colour outputLevel { 0xFF1F5FBF };
inline const juce::Colour curveBlue { 0xFF1F77B4 };
inline const juce::Colour curveGreen { 0xFF2CA02C };
inline const juce::Colour curveOrange { 0xFFE08A00 };
inline const juce::Colour curvePurple { 0xFF8E5CC2 };
} // namespace plot
} // namespace vuskcolour
