/*
 * Checks that the faceplate's painting stays within the editor layout and that the embedded logo
 * can be looked up by name. A list of parts pairs each layout rectangle with a callback that
 * paints it. The first test renders each callback alone on a transparent picture of the editor's
 * size, then sorts the pixels that received any paint into inside and outside the rectangle. The
 * second test needs no picture and queries BinaryData directly.
 */
#include "PixelTesting.h"

#include "gui/Captions.h"
#include "gui/EditorLayout.h"
#include "gui/Faceplate.h"
#include "gui/Palette.h"

#include <BinaryData.h>

#include <functional>
#include <vector>

using namespace pixeltesting;

namespace
{
/** One painted part of the faceplate at its place in an editor-sized picture. */
struct Part
{
    juce::String name;
    juce::Rectangle<int> area;
    std::function<void (juce::Graphics&)> paint;
};

/** The editor hands over its bold caption font; any font shows where the captions go. */
juce::Font captionFont (float height)
{
    return juce::Font (juce::FontOptions (height, juce::Font::bold));
}

// The callbacks hold theme and logo by reference, so both must outlive the returned list. The
// frame is a local of this function and is therefore copied into each callback.
std::vector<Part> parts (const vuskcomp::gui::Theme& theme, const juce::Image& logo)
{
    const auto frame = vuskcomp::gui::editorlayout::frameFor ({ vuskcomp::gui::editorlayout::editorWidth, vuskcomp::gui::editorlayout::editorHeight });
    const auto boxes = vuskcomp::gui::editorlayout::sectionBoxes (frame.body);

    std::vector<Part> list {
        { "left ear", frame.leftEar, [&, frame] (juce::Graphics& g) { vuskcomp::gui::faceplate::paintRackEar (g, frame.leftEar, theme); } },
        { "right ear", frame.rightEar, [&, frame] (juce::Graphics& g) { vuskcomp::gui::faceplate::paintRackEar (g, frame.rightEar, theme); } },
        { "header with the logo", frame.header, [&, frame] (juce::Graphics& g) { vuskcomp::gui::faceplate::paintHeader (g, frame.header, logo, theme, captionFont); } },
        { "header without a logo", frame.header, [&, frame] (juce::Graphics& g) { vuskcomp::gui::faceplate::paintHeader (g, frame.header, {}, theme, captionFont); } },
        { "footer", frame.footer, [&, frame] (juce::Graphics& g) { vuskcomp::gui::faceplate::paintFooter (g, frame.footer, "VUSK ZARA DEVAZ  v1.0.0", theme, captionFont); } },
    };

    // Boxes and titles are paired by index, so the title table needs an entry for each box, in the
    // same order.
    for (size_t i = 0; i < boxes.size(); ++i)
    {
        const auto box = boxes[i];
        const juce::String title (vuskcomp::gui::captions::sectionTitles[i]);
        list.push_back ({ title, box, [&theme, box, title] (juce::Graphics& g) { vuskcomp::gui::faceplate::paintSectionBox (g, box, title, theme, captionFont); } });
    }

    return list;
}

// Every part paints inside its own rectangle of the layout and nowhere else, so that the
// parts cannot draw over each other or over the controls' boxes, whatever the sizes in the
// layout table; and each paints something there.
TEST (FaceplateTest, EveryPartPaintsOnlyInsideItsRectangle)
{
    const vuskcomp::gui::Theme theme;
    juce::Image logo (juce::Image::ARGB, 64, 64, true);
    logo.clear (logo.getBounds(), vuskcolour::blood);

    for (const auto& part : parts (theme, logo))
    {
        // A fresh picture per part keeps one part's stray pixels from being hidden by, or blamed
        // on, another.
        const auto image = render (vuskcomp::gui::editorlayout::editorWidth, vuskcomp::gui::editorlayout::editorHeight, part.paint);
        int inside = 0, outside = 0;

        // Any alpha above 0 counts, so even a faint antialiased edge that spills over the
        // rectangle fails the test.
        for (int y = 0; y < image.getHeight(); ++y)
            for (int x = 0; x < image.getWidth(); ++x)
                if (image.getPixelAt (x, y).getAlpha() != 0)
                    ++(part.area.contains (x, y) ? inside : outside);

        EXPECT_EQ (outside, 0) << part.name << " in " << part.area.toString();
        EXPECT_GT (inside, 0) << part.name;
    }
}
} // namespace

TEST (FaceplateTest, EmbeddedLogoIsFoundByItsExactNameOnly)
{
    // Starts at a value no resource can have, so the check below proves that the lookup wrote the
    // size.
    int size = -1;
    // Compares addresses, not contents: the lookup must return the embedded array itself.
    EXPECT_EQ (BinaryData::getNamedResource ("VUSK_LOGO_RED_png", size), BinaryData::VUSK_LOGO_RED_png);
    EXPECT_EQ (size, BinaryData::VUSK_LOGO_RED_pngSize);
    EXPECT_STREQ (BinaryData::getNamedResourceOriginalFilename ("VUSK_LOGO_RED_png"), "VUSK_LOGO_RED.png");

    const char* const otherNames[] = { "VUSK_LOGO_RED.png", "vusk_logo_red_png", "VUSK_LOGO_RED_pn", "", nullptr };

    for (const auto* name : otherNames)
    {
        SCOPED_TRACE (name != nullptr ? name : "(null)");
        // A nonzero start shows that a failed lookup resets the size to 0 instead of leaving the
        // old value.
        size = 123;
        EXPECT_EQ (BinaryData::getNamedResource (name, size), nullptr);
        EXPECT_EQ (size, 0);

        if (name != nullptr)
        {
            EXPECT_EQ (BinaryData::getNamedResourceOriginalFilename (name), nullptr);
        }
    }
}
