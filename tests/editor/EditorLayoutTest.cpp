/*
 * Checks where the editor puts its controls in two independent ways. The first half compares every
 * child with rectangles written out by hand for 960 x 420. The second half takes its areas from
 * the layout functions and tests relations instead: each control inside its area, no two
 * overlapping, no child left out. Both halves walk the editor's real children and treat the
 * tooltip window as the one exception.
 */
#include "EditorTestSupport.h"

#include "gui/Captions.h"
#include "gui/EditorLayout.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <vector>

namespace
{
using Access = EditorTestAccess;
using editortest::EditorTest;
using Rect = juce::Rectangle<int>;

/** Where every control sits at 960 x 420. */
std::map<juce::Component*, Rect> expectedChildBounds (vuskcomp::VuskCompAudioProcessorEditor& e)
{
    // Keyed by component address, so the map is valid for this one editor. The numbers share some
    // lines: the GAIN knobs, the RELEASE and MIX knobs and the power label all end at y = 372, 8
    // px above the bottom of the section boxes. In GAIN the columns span 58 to 201 and 213 to 356,
    // which leaves 16 px to the box on each side and 12 px between them.
    std::map<juce::Component*, Rect> expected {
        { &Access::inputKnob (e).label, { 58, 122, 143, 14 } },
        { &Access::inputKnob (e).slider, { 58, 138, 143, 234 } },
        { &Access::outputKnob (e).label, { 213, 122, 143, 14 } },
        { &Access::outputKnob (e).slider, { 213, 138, 143, 234 } },
        { &Access::attackKnob (e).label, { 390, 120, 108, 14 } },
        { &Access::attackKnob (e).slider, { 390, 136, 108, 108 } },
        { &Access::releaseKnob (e).label, { 390, 248, 108, 14 } },
        { &Access::releaseKnob (e).slider, { 390, 264, 108, 108 } },
        { &Access::vuMeter (e), { 630, 118, 276, 150 } },
        { &Access::powerSwitch (e), { 634, 298, 38, 38 } },
        { &Access::powerLabel (e), { 630, 360, 46, 12 } },
        { &Access::grButton (e), { 676, 293, 54, 28 } },
        { &Access::outButton (e), { 676, 325, 54, 28 } },
        { &Access::trimButton (e), { 734, 309, 84, 28 } },
        { &Access::mixKnob (e).label, { 822, 274, 84, 14 } },
        { &Access::mixKnob (e).slider, { 822, 290, 84, 82 } },
        // Centred in the 30 px footer: 6 px above and below.
        { &Access::statusLink (e), { 708, 396, 210, 18 } },
        { &Access::autoCheckButton (e), { 630, 396, 68, 18 } },
    };

    // 248 px of content over five buttons: rows 49 px apart, 3 px left empty at the bottom.
    const int ratioTops[] = { 126, 175, 224, 273, 322 };
    // The tops are listed for five buttons, so the loop relies on there being no more. Each is 41
    // px high in a 49 px step, which leaves 8 px between neighbours, and x from 528 to 596 leaves
    // 12 px to the box on either side.
    auto& ratio = Access::ratioButtons (e);
    for (int i = 0; i < ratio.size(); ++i)
        expected[ratio[i]] = { 528, ratioTops[i], 68, 41 };

    return expected;
}

void expectLayout (vuskcomp::VuskCompAudioProcessorEditor& e)
{
    // The ears take 26 px each, which leaves 960 - 52 = 908 for the header. The footer is inset a
    // further 16 px and spans 42 to 918, the same width as the row of section boxes.
    EXPECT_EQ (Access::leftEar (e), Rect (0, 0, 26, 420));
    EXPECT_EQ (Access::rightEar (e), Rect (934, 0, 26, 420));
    EXPECT_EQ (Access::headerArea (e), Rect (26, 0, 908, 84));
    EXPECT_EQ (Access::footerArea (e), Rect (42, 390, 876, 30));

    const auto& sections = Access::sections (e);
    // Ends the function on a mismatch, since the loop below uses the index for both lists.
    ASSERT_EQ (sections.size(), 4u);
    // The boxes are 10 px apart: 42 + 330 = 372, the next starts at 382, and the last ends at 618
    // + 300 = 918.
    const std::pair<const char*, Rect> boxes[] = { { "GAIN", { 42, 96, 330, 284 } },
                                                   { "TIME", { 382, 96, 124, 284 } },
                                                   { "RATIO", { 516, 96, 92, 284 } },
                                                   { "METER & MIX", { 618, 96, 300, 284 } } };
    for (size_t i = 0; i < sections.size(); ++i)
    {
        EXPECT_EQ (sections[i].title, boxes[i].first);
        EXPECT_EQ (sections[i].area, boxes[i].second) << boxes[i].first;
    }

    const auto expected = expectedChildBounds (e);
    auto* tooltips = &Access::tooltipWindow (e);
    // The loop can only find children that have no expected place. Counting the matches also
    // catches the reverse, an expected control that is not a child of the editor.
    int placed = 0;

    for (auto* child : e.getChildren())
    {
        if (child == tooltips)
            continue; // it places itself next to the mouse

        const auto found = expected.find (child);
        if (found == expected.end())
        {
            // Records the failure and goes on, so one stray child does not hide the positions of
            // the others.
            ADD_FAILURE() << "child without a place in the layout: " << child->getName()
                          << " at " << child->getBounds().toString();
            continue;
        }

        EXPECT_EQ (child->getBounds(), found->second) << "child #" << e.getIndexOfChildComponent (child);
        EXPECT_TRUE (child->isVisible());
        ++placed;
    }

    EXPECT_EQ (placed, (int) expected.size());
}

TEST_F (EditorTest, EveryChildSitsAtItsPlace)
{
    EXPECT_EQ (editor->getWidth(), 960);
    EXPECT_EQ (editor->getHeight(), 420);
    EXPECT_FALSE (editor->isResizable());
    expectLayout (*editor);
}

TEST_F (EditorTest, LayingOutAgainChangesNothing)
{
    // Called directly, with the size unchanged: the layout has to follow from the bounds alone.
    // Code that trimmed or shifted the previous rectangles would drift with each call.
    editor->resized();
    editor->resized();
    expectLayout (*editor);
}

//==============================================================================
// Rules every layout must keep, whatever its numbers: checked on the real editor's controls
// against the boxes of the layout table, so that a control moved out of its box, onto
// another control or off the editor is caught even when the pinned rectangles above are
// changed to match.

namespace layout = vuskcomp::gui::editorlayout;

/** A control of the editor and the part of the faceplate it must lie in. */
struct Placement
{
    juce::String name;
    juce::Component* control;
    Rect area;
};

// The areas are computed from the editor's current bounds, and the entries point at its controls,
// so the list must not outlive the editor.
std::vector<Placement> placements (vuskcomp::VuskCompAudioProcessorEditor& e)
{
    const auto frame = layout::frameFor (e.getLocalBounds());
    const auto boxes = layout::sectionBoxes (frame.body);
    // Section controls are held to the area sectionContent returns, not to the painted box; the
    // two footer controls may use the whole footer.
    const auto content = [&boxes] (layout::SectionIndex section) { return layout::sectionContent (boxes[(size_t) section], section); };
    const auto gain = content (layout::gainSection);
    const auto time = content (layout::timeSection);
    const auto meter = content (layout::meterSection);

    std::vector<Placement> list {
        { "INPUT caption", &Access::inputKnob (e).label, gain },
        { "INPUT knob", &Access::inputKnob (e).slider, gain },
        { "OUTPUT caption", &Access::outputKnob (e).label, gain },
        { "OUTPUT knob", &Access::outputKnob (e).slider, gain },
        { "ATTACK caption", &Access::attackKnob (e).label, time },
        { "ATTACK knob", &Access::attackKnob (e).slider, time },
        { "RELEASE caption", &Access::releaseKnob (e).label, time },
        { "RELEASE knob", &Access::releaseKnob (e).slider, time },
        { "VU meter", &Access::vuMeter (e), meter },
        { "power switch", &Access::powerSwitch (e), meter },
        { "IN caption", &Access::powerLabel (e), meter },
        { "GR", &Access::grButton (e), meter },
        { "OUT", &Access::outButton (e), meter },
        { "TRIM", &Access::trimButton (e), meter },
        { "MIX caption", &Access::mixKnob (e).label, meter },
        { "MIX knob", &Access::mixKnob (e).slider, meter },
        { "update status", &Access::statusLink (e), frame.footer },
        { "AUTO", &Access::autoCheckButton (e), frame.footer },
    };

    for (auto* button : Access::ratioButtons (e))
        list.push_back ({ "ratio " + button->getButtonText(), button, content (layout::ratioSection) });

    return list;
}

TEST_F (EditorTest, EveryChildIsAControlWithAPartOfTheFaceplate)
{
    const auto list = placements (*editor);
    auto* tooltips = &Access::tooltipWindow (*editor);

    for (auto* child : editor->getChildren())
    {
        const auto matches = std::count_if (list.begin(), list.end(), [child] (const Placement& p) { return p.control == child; });
        EXPECT_EQ (matches, child == tooltips ? 0 : 1) << "child #" << editor->getIndexOfChildComponent (child);
    }

    // The extra one is the tooltip window. As each other child has matched exactly one entry,
    // equal counts mean that no entry names a control outside the editor: 18 listed entries and
    // five ratio buttons make 23, against 24 children.
    EXPECT_EQ (list.size() + 1, (size_t) editor->getNumChildComponents());
}

TEST_F (EditorTest, EveryControlLiesInsideItsBoxAndTheEditor)
{
    for (const auto& p : placements (*editor))
    {
        const auto bounds = p.control->getBounds();
        // Checked separately because a rectangle without width or height can lie inside its area
        // and intersects nothing, so a collapsed control would pass the other rules.
        EXPECT_FALSE (bounds.isEmpty()) << p.name;
        EXPECT_TRUE (p.area.contains (bounds)) << p.name << " at " << bounds.toString() << " outside " << p.area.toString();
        EXPECT_TRUE (editor->getLocalBounds().contains (bounds)) << p.name << " at " << bounds.toString();
    }
}

TEST_F (EditorTest, NoTwoControlsOverlap)
{
    const auto list = placements (*editor);

    // Starting b after a visits each pair once and keeps a control from being compared with
    // itself.
    for (auto a = list.begin(); a != list.end(); ++a)
        for (auto b = std::next (a); b != list.end(); ++b)
            EXPECT_FALSE (a->control->getBounds().intersects (b->control->getBounds()))
                << a->name << " at " << a->control->getBounds().toString() << " overlaps "
                << b->name << " at " << b->control->getBounds().toString();
}

TEST_F (EditorTest, FaceplatePartsTileTheEditorWithoutOverlap)
{
    const auto frame = layout::frameFor (editor->getLocalBounds());
    const auto boxes = layout::sectionBoxes (frame.body);
    std::vector<std::pair<juce::String, Rect>> parts { { "left ear", frame.leftEar },
                                                       { "right ear", frame.rightEar },
                                                       { "header", frame.header },
                                                       { "footer", frame.footer } };
    // The loop indexes the editor's sections, the table's boxes and the titles together, so the
    // counts must agree before it starts.
    ASSERT_EQ (Access::sections (*editor).size(), boxes.size());
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        parts.push_back ({ vuskcomp::gui::captions::sectionTitles[i], boxes[i] });
        EXPECT_TRUE (frame.body.contains (boxes[i])) << vuskcomp::gui::captions::sectionTitles[i];
        EXPECT_EQ (Access::sections (*editor)[i].area, boxes[i]) << "the editor paints the table's box";
    }

    // Shared edges are allowed, as the left ear ends at x = 26 where the header begins. So are
    // gaps: the header ends at y = 84 and the boxes start at 96. What fails is an empty part, one
    // reaching outside the editor, or two with common pixels.
    for (auto a = parts.begin(); a != parts.end(); ++a)
    {
        EXPECT_FALSE (a->second.isEmpty()) << a->first;
        EXPECT_TRUE (editor->getLocalBounds().contains (a->second)) << a->first;

        for (auto b = std::next (a); b != parts.end(); ++b)
            EXPECT_FALSE (a->second.intersects (b->second)) << a->first << " overlaps " << b->first;
    }
}
} // namespace
