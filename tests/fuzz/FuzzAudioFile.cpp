// Feeds arbitrary bytes to the render tool's file reader, as a user handing it a damaged
// or crafted file would: each input is one small file (in memory, but a regular file to
// the reader), opened, described and read to its end through the code a render uses.
// libsndfile parses the headers; our part is the WAV chunk walk, the header patches for
// sizes a pipe writer left open, the checks on what libsndfile reports, and the reads.
#include "FuzzEntryPoints.h"
#include "SoundFileReader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace
{
// Enough to reach every decoder's second block; a header that promises hours is read only
// this far, since the reads past it take the same code.
constexpr juce::int64 maxFramesRead = 1 << 15;
constexpr int blockFrames = 1000;

void require (bool condition)
{
    if (! condition)
        std::abort();
}

vuskcomp::render::FileDescriptor inMemoryFile (const std::uint8_t* data, std::size_t size)
{
    vuskcomp::render::FileDescriptor fd (memfd_create ("fuzz-input", MFD_CLOEXEC));
    require (fd.isOpen());
    for (std::size_t done = 0; done < size;)
    {
        const auto written = write (fd.get(), data + done, size - done);
        require (written > 0);
        done += (std::size_t) written;
    }
    return fd;
}
} // namespace

// libsndfile 1.2.0 leaves the Vorbis setup it allocated (5.7 KB) behind when an Ogg file's
// headers turn out damaged: the library's fault, not ours to free, and affordable in a tool
// that reads a file or a few per run. Everything else that leaks still fails the run.
extern "C" const char* __lsan_default_suppressions();
extern "C" const char* __lsan_default_suppressions()
{
    return "leak:vorbis_info_init\n";
}

extern "C" int LLVMFuzzerInitialize (int*, char***)
{
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size)
{
    if (size > (1u << 20))
        return 0;

    auto opened = vuskcomp::render::SoundFileReader::open (inMemoryFile (data, size), "input");
    if (opened.reader == nullptr)
    {
        // Refused, and said why, naming the file.
        require (opened.error.startsWith ("input: "));
        return 0;
    }

    auto& reader = *opened.reader;
    require (reader.getNumChannels() == 1 || reader.getNumChannels() == 2);
    require (reader.getSampleRate() >= vuskcomp::render::minSampleRateHz && reader.getSampleRate() <= vuskcomp::render::maxSampleRateHz);
    require (reader.getLengthInFrames() >= 0);
    require (reader.describe().isNotEmpty());

    juce::AudioBuffer<float> buffer (reader.getNumChannels(), blockFrames);
    const auto toRead = juce::jmin (reader.getLengthInFrames(), maxFramesRead);
    for (juce::int64 at = 0; at < toRead; at += blockFrames)
    {
        const auto numFrames = (int) juce::jmin ((juce::int64) blockFrames, toRead - at);
        const auto numRead = reader.read (buffer, at, numFrames);
        require (numRead >= 0 && numRead <= numFrames); // reading straight through never seeks
        if (numRead < numFrames)
            break;
    }

    // A second look at the start, as a seek back would: it must not fail where the first did not.
    if (toRead > 0)
        reader.read (buffer, 0, (int) juce::jmin ((juce::int64) blockFrames, toRead));

    return 0;
}
