#include "EditorTestSupport.h"

#include <map>

namespace
{
using Access = EditorTestAccess;
using editortest::EditorTest;
using Rect = juce::Rectangle<int>;

/** Where every control sits at 960 x 420. */
std::map<juce::Component*, Rect> expectedChildBounds (VuskCompAudioProcessorEditor& e)
{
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
    auto& ratio = Access::ratioButtons (e);
    for (int i = 0; i < ratio.size(); ++i)
        expected[ratio[i]] = { 528, ratioTops[i], 68, 41 };

    return expected;
}

void expectLayout (VuskCompAudioProcessorEditor& e)
{
    EXPECT_EQ (Access::leftEar (e), Rect (0, 0, 26, 420));
    EXPECT_EQ (Access::rightEar (e), Rect (934, 0, 26, 420));
    EXPECT_EQ (Access::headerArea (e), Rect (26, 0, 908, 84));
    EXPECT_EQ (Access::footerArea (e), Rect (42, 390, 876, 30));

    const auto& sections = Access::sections (e);
    ASSERT_EQ (sections.size(), 4u);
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
    int placed = 0;

    for (auto* child : e.getChildren())
    {
        if (child == tooltips)
            continue; // it places itself next to the mouse

        const auto found = expected.find (child);
        if (found == expected.end())
        {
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
    editor->resized();
    editor->resized();
    expectLayout (*editor);
}
} // namespace
