#include "ProgressBar.h"

#include <algorithm>
#include <string>

namespace vuskrender
{
namespace
{
constexpr int barWidth = 40;
}

ProgressBar::ProgressBar (std::ostream& streamToUse, bool isEnabled) : stream (streamToUse), enabled (isEnabled) {}

ProgressBar::~ProgressBar()
{
    finish();
}

void ProgressBar::update (double proportionDone)
{
    const auto percent = (int) (std::clamp (proportionDone, 0.0, 1.0) * 100.0);
    if (! enabled || percent == shownPercent)
        return;

    shownPercent = percent;
    const auto filled = percent * barWidth / 100;
    stream << "\rrendering [" << std::string ((size_t) filled, '#') << std::string ((size_t) (barWidth - filled), '.')
           << "] " << percent << " %" << std::flush;
}

void ProgressBar::finish()
{
    if (! enabled || shownPercent < 0)
        return;

    stream << "\r" << std::string (barWidth + 24, ' ') << "\r" << std::flush;
    shownPercent = -1;
}

} // namespace vuskrender
