#pragma once

#include <juce_core/juce_core.h>

#include <vector>

namespace vuskcomp::render
{

/** A buffered output stream on a file that keeps the system's reason for the first
    failure ("No space left on device"), including failures while flushing and closing
    when its owner (an audio format writer) destroys it. The reason goes to a string that
    the caller owns and that outlives the stream. */
class CheckedFileStream final : public juce::OutputStream
{
public:
    /** Opens the file for writing, creating it (mode 0666 less the umask) or emptying it. */
    CheckedFileStream (const juce::File& file, juce::String& firstErrorToSet);
    ~CheckedFileStream() override;

    bool openedOk() const noexcept { return fd >= 0; }

    void flush() override;
    juce::int64 getPosition() override;
    bool setPosition (juce::int64 newPosition) override;
    bool write (const void* data, size_t numBytes) override;

private:
    bool flushBuffer();
    void fail();

    juce::String& firstError;
    int fd = -1;
    std::vector<char> buffer;
    size_t numBuffered = 0;
};

} // namespace vuskcomp::render
