/*
 * Draws a status line over itself on a stream and wipes it at the end. update returns early unless
 * the whole percentage or the label changed, then picks the fullest form that fits: bar, label
 * with percentage, or a cut percentage. The length of the last line ties update to finish, as both
 * must cover what is still on screen.
 */
#include "ProgressBar.h"

#include <algorithm>
#include <string>

namespace vuskcomp::render
{

namespace
{
constexpr int widestBar = 40;
constexpr int narrowestBar = 5;
} // namespace

ProgressBar::ProgressBar (std::ostream& streamToUse, int columns) : stream (streamToUse), width (juce::jmax (0, columns)) {}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double proportionDone, const juce::String& label)
{
    // Truncated, not rounded: 0.999 shows 99, so 100 appears only at the very end.
    const auto percent = (int) (std::clamp (proportionDone, 0.0, 1.0) * 100.0);
    if (width == 0 || (percent == shownPercent && label == shownLabel))
        return;

    shownPercent = percent;
    shownLabel = label;

    // The last column stays empty: writing there makes some terminals wrap at once.
    const auto room = width - 1;
    const auto percentText = std::to_string (percent) + " %";
    const auto labelText = label.toStdString();
    // At width 80, "rendering" and "50 %" leave 79 - 13 - 4 = 62, capped to 40, of which 20 are
    // filled.
    const auto barRoom = room - (int) (labelText.size() + percentText.size()) - 4; // " [", "] "
    std::string line;

    if (barRoom >= narrowestBar)
    {
        const auto barWidth = std::min (widestBar, barRoom);
        const auto filled = percent * barWidth / 100;
        line = labelText + " [" + std::string ((size_t) filled, '#') + std::string ((size_t) (barWidth - filled), '.') + "] " + percentText;
    }
    else if ((int) (labelText.size() + percentText.size()) + 1 <= room)
    {
        line = labelText + " " + percentText;
    }
    else
    {
        line = percentText.substr (0, (size_t) std::max (0, room));
    }

    // A carriage return erases nothing, so spaces must cover the tail of a longer previous line.
    const auto padding = std::max (0, shownLength - (int) line.size());
    stream << "\r" << line << std::string ((size_t) padding, ' ') << std::flush;
    shownLength = (int) line.size();
}

void ProgressBar::finish()
{
    // A negative shownPercent means nothing is on screen, so the destructor writes nothing after
    // an explicit finish.
    if (width == 0 || shownPercent < 0)
        return;

    stream << "\r" << std::string ((size_t) shownLength, ' ') << "\r" << std::flush;
    shownPercent = -1;
    shownLength = 0;
    shownLabel = {};
}

} // namespace vuskcomp::render
