#pragma once

#include <juce_core/juce_core.h>

#include <mutex>

namespace vuskcomp::render
{

/** What the installed libsndfile reads and writes, from its own lists at run time, and the
    names the tool gives its formats ("24-bit WAV", "Ogg Vorbis"). A format value is
    libsndfile's: a major type (container) ORed with a sub-type (encoding). */
namespace audioformats
{
/** The containers libsndfile reads, by short name: "AIFF, AU, CAF, FLAC, ...". */
juce::StringArray readableFormatNames();

/** The file name extensions the tool writes ("wav", "aif", "flac", ...), each naming one
    container (and, for "opus" and "mp3", one encoding). */
juce::StringArray writableExtensions();

/** "24-bit WAV", "32-bit float WAV", "Ogg Vorbis", "WAV A-law", "MP3". */
juce::String describe (int format);

/** Held while opening a file and reading why it failed: libsndfile keeps the reason for a
    failed open in one variable for the whole process, and --jobs opens files at once. */
std::mutex& openingLock();

/** One of libsndfile's messages as a clause to follow a colon: "Error : Bad format." ->
    "bad format". */
juce::String asClause (const char* libraryMessage);

/** "48000 Hz"; a rate that is not whole keeps its decimals. */
juce::String describeRate (double sampleRate);

/** "mono", "stereo", "3 channels". */
juce::String describeChannels (int numChannels);

/** 32- or 64-bit float samples. */
bool isFloat (int format) noexcept;

/** Plain integer samples, 8 to 32 bits. */
bool isPcm (int format) noexcept;

/** The bits an integer encoding keeps (8 to 32), 32 or 64 for floats, and for a lossy
    encoding 24: what a lossless copy of its decoded sound needs at most. */
int bitsPerSample (int format) noexcept;

/** The encodings whose frames are a fixed number of bytes (PCM, float, A-law, mu-law), so
    a header's data size tells how many frames it promises. */
bool hasFixedFrameSize (int format) noexcept;

struct OutputFormat final
{
    int format = 0;     // libsndfile's; 0 when refused
    juce::String error; // why not, when refused
};

/** The format an output file named with this extension gets for an input of the given
    format: the extension's container, at the input's bit depth or the nearest deeper one
    the container stores, never a shallower one; floats stay floats. A lossy container
    gets its one encoding. Float WAVs are written WAVE_FORMAT_EXTENSIBLE, the header other
    programs expect of them. */
OutputFormat chooseOutputFormat (const juce::String& extension, int inputFormat, int numChannels, double sampleRate);
} // namespace audioformats

} // namespace vuskcomp::render
