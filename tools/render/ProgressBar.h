#pragma once

#include <juce_core/juce_core.h>

#include <ostream>

namespace vuskcomp::render
{

/** A one-line bar redrawn in place with carriage returns, never wider than the terminal
    (a line that wraps would scroll at every redraw). Only worth showing on a terminal, so
    a bar given no width writes nothing at all. */
class ProgressBar final
{
public:
    /** columns: the terminal's width; 0 for no bar. */
    ProgressBar (std::ostream& streamToUse, int columns);
    ~ProgressBar();

    /** "rendering [#####.....] 50 %"; label replaces "rendering". */
    void update (double proportionDone, const juce::String& label = "rendering");

    /** Wipes the bar so that a line can be printed on a clean line. */
    void finish();

private:
    std::ostream& stream;
    int width;
    int shownPercent = -1;
    juce::String shownLabel;
    int shownLength = 0;
};

} // namespace vuskcomp::render
