#pragma once

#include <ostream>

namespace vuskrender
{

/** A one-line bar redrawn in place with carriage returns; only worth showing on a terminal,
    so a disabled bar writes nothing at all. */
class ProgressBar final
{
public:
    ProgressBar (std::ostream& streamToUse, bool isEnabled);
    ~ProgressBar();

    void update (double proportionDone);

    /** Wipes the bar so the summary starts on a clean line. */
    void finish();

private:
    std::ostream& stream;
    bool enabled;
    int shownPercent = -1;
};

} // namespace vuskrender
