#pragma once

#include <juce_graphics/juce_graphics.h>

#include <array>

/** Where everything on the editor's faceplate goes, in pixels at its fixed size: the frame
    (rack ears, header, footer), the four section boxes, the controls inside each box and the
    painted parts. The editor places and paints from this table only; the tests read the same
    table to check that every control stays inside its box. */
namespace vuskcomp::gui::editorlayout
{

constexpr int editorWidth = 960;
constexpr int editorHeight = 420;

/** How far a box's content lies inside each of its edges. */
struct Insets
{
    int left, right, top, bottom;
};

inline juce::Rectangle<int> inset (juce::Rectangle<int> box, Insets insets)
{
    return box.withTrimmedLeft (insets.left).withTrimmedRight (insets.right).withTrimmedTop (insets.top).withTrimmedBottom (insets.bottom);
}

//==============================================================================
/** The frame around the body: ears on both sides, the header along the top, the footer
    along the bottom, and the body of section boxes between them. */
namespace frame
{
constexpr int earWidth = 26;
constexpr int headerHeight = 84;
constexpr int sideMargin = 16; // inside the ears, left and right of the body and the footer
constexpr int footerHeight = 30;
constexpr int bodyTopGap = 12;    // below the header
constexpr int bodyBottomGap = 10; // above the footer
} // namespace frame

struct Frame
{
    juce::Rectangle<int> leftEar, rightEar, header, footer, body;
};

inline Frame frameFor (juce::Rectangle<int> bounds)
{
    Frame f;
    f.leftEar = bounds.removeFromLeft (frame::earWidth);
    f.rightEar = bounds.removeFromRight (frame::earWidth);
    f.header = bounds.removeFromTop (frame::headerHeight);

    bounds.reduce (frame::sideMargin, 0);
    f.footer = bounds.removeFromBottom (frame::footerHeight);

    bounds.removeFromTop (frame::bodyTopGap);
    bounds.removeFromBottom (frame::bodyBottomGap);
    f.body = bounds;
    return f;
}

/** The footer's two widgets, taken from its right end, each centred in its piece. */
namespace footer
{
constexpr int statusLinkWidth = 210;
constexpr int autoCheckWidth = 68;
constexpr int widgetHeight = 18;
constexpr int widgetGap = 10;
constexpr int textPadding = 2; // left and right of the product line
constexpr float fontHeight = 10.0f;
} // namespace footer

//==============================================================================
/** The section boxes, left to right across the body, a gap between each two. */
enum SectionIndex
{
    gainSection,
    timeSection,
    ratioSection,
    meterSection,
    numSections
};

constexpr int sectionGap = 10;

struct SectionSpec
{
    int width; // 0: the rest of the body
    Insets content;
};

constexpr std::array<SectionSpec, numSections> sectionSpecs { {
    { 330, { 10, 10, 26, 8 } },
    { 124, { 8, 8, 24, 4 } },
    { 92, { 12, 12, 26, 10 } },
    { 0, { 12, 12, 22, 8 } },
} };

inline std::array<juce::Rectangle<int>, numSections> sectionBoxes (juce::Rectangle<int> body)
{
    std::array<juce::Rectangle<int>, numSections> boxes;

    for (size_t i = 0; i < boxes.size(); ++i)
    {
        if (i > 0)
            body.removeFromLeft (sectionGap);

        boxes[i] = sectionSpecs[i].width > 0 ? body.removeFromLeft (sectionSpecs[i].width) : body;
    }

    return boxes;
}

inline juce::Rectangle<int> sectionContent (juce::Rectangle<int> box, SectionIndex section)
{
    return inset (box, sectionSpecs[(size_t) section].content);
}

//==============================================================================
/** A knob: its caption on top, a small gap, the knob with its value box below. */
namespace knob
{
constexpr int captionHeight = 14;
constexpr int captionGap = 2;
constexpr int valueBoxWidth = 80;
constexpr int valueBoxHeight = 16;
constexpr float largeCaptionFontHeight = 12.0f;
constexpr float smallCaptionFontHeight = 10.5f;
} // namespace knob

/** GAIN: INPUT and OUTPUT side by side, each half of the content. */
namespace gainBox
{
constexpr int columnPadding = 6; // left and right of each knob
} // namespace gainBox

/** TIME: ATTACK above RELEASE, each half of the content. */
namespace timeBox
{
constexpr int rowGap = 4; // below each knob
} // namespace timeBox

/** RATIO: one row per button, top to bottom. */
namespace ratioBox
{
constexpr int buttonPadding = 4; // above and below each button in its row
} // namespace ratioBox

/** METER & MIX: the VU meter on top; below it a row of the power switch, GR and OUT, TRIM
    and the MIX knob. */
namespace meterBox
{
constexpr int vuMeterHeight = 150;
constexpr int rowGap = 6; // between the meter and the row
constexpr int powerColumnWidth = 46;
constexpr int powerLabelHeight = 12;
constexpr int powerSwitchSize = 38;
constexpr int powerBlockHeight = powerSwitchSize + powerLabelHeight; // centred in the row as one
constexpr float powerLabelFontHeight = 9.5f;
constexpr int mixColumnWidth = 84;
constexpr int modeButtonWidth = 54;
constexpr int modeButtonHeight = 28;
constexpr int modeButtonGap = 4; // between GR and OUT
constexpr int trimPadding = 4;   // left and right of TRIM
constexpr int trimHeight = 28;
} // namespace meterBox

//==============================================================================
/** The header: logo, model name and description on the left, the character line on the
    right, a red stripe along the bottom. */
namespace header
{
constexpr int stripeHeight = 4;
constexpr int contentLeft = 16;
constexpr int contentTop = 10;
constexpr int contentBottom = 12;
constexpr int logoGap = 4;             // right of the logo
constexpr int fallbackLogoWidth = 120; // the maker's name in place of an undecodable logo
constexpr int nameRise = 21;           // of the name row's top above the content's middle
constexpr int nameHeight = 28;
constexpr int descriptionWidth = 260;
constexpr int descriptionHeight = 12;
constexpr int characterRightMargin = 16;
constexpr float fallbackLogoFontHeight = 36.0f;
constexpr float nameFontHeight = 25.0f;
constexpr float descriptionFontHeight = 8.5f;
constexpr float characterFontHeight = 9.0f;
} // namespace header

/** A section box: a rounded well with its title in the top left and a rule after it. */
namespace sectionBox
{
constexpr float cornerRadius = 4.0f;
constexpr int titleLeft = 12;
constexpr int titleTop = 5;
constexpr int titleHeight = 12;
constexpr int titlePadding = 6; // added to the title's width
constexpr int ruleLeft = 20;    // from the box's left edge, plus the title's width
constexpr int ruleY = 11;       // below the box's top
constexpr int ruleRightMargin = 14;
constexpr float titleFontHeight = 9.5f;
} // namespace sectionBox

/** A rack ear: two mounting screws, each this far from its end of the ear. */
namespace rackEar
{
constexpr float screwInset = 34.0f;
} // namespace rackEar
} // namespace vuskcomp::gui::editorlayout
