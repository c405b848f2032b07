/*
 * Turns a file name extension and an input's format into the libsndfile format to write, and puts
 * formats, rates and channel counts into words for messages. What can be written is asked of
 * libsndfile at run time: its container list adds to the aliases, and sf_format_check decides each
 * pair of container and encoding. The choice goes from extension to container, then through the
 * encodings from shallow to deep until one is deep enough and accepted. A format of 0 means no
 * match or a refusal.
 */
#include "AudioFormats.h"

#include <sndfile.h>

#include <cmath>
#include <vector>

namespace vuskcomp::render::audioformats
{

namespace
{
struct Major
{
    int format;
    juce::String name, extension;
};

/** libsndfile's containers, in its order. */
std::vector<Major> majors()
{
    std::vector<Major> result;
    int count = 0;
    sf_command (nullptr, SFC_GET_FORMAT_MAJOR_COUNT, &count, sizeof (count));

    for (int i = 0; i < count; ++i)
    {
        SF_FORMAT_INFO info {};
        // The format field goes in as an index from 0 to count - 1 and comes back as the major
        // type, so it is read only after the call returns 0 for success.
        info.format = i;
        if (sf_command (nullptr, SFC_GET_FORMAT_MAJOR, &info, sizeof (info)) == 0)
            result.push_back ({ info.format, juce::String::fromUTF8 (info.name), juce::String::fromUTF8 (info.extension) });
    }

    return result;
}

juce::String libraryName (int format)
{
    SF_FORMAT_INFO info {};
    info.format = format;
    if (sf_command (nullptr, SFC_GET_FORMAT_INFO, &info, sizeof (info)) != 0 || info.name == nullptr)
        return "format 0x" + juce::String::toHexString (format);
    return juce::String::fromUTF8 (info.name);
}

juce::String containerName (int major)
{
    // WAV and WAVEX share one name, so the header chosen for float files doesn't show in messages,
    // and readableFormatNames() lists "WAV" once.
    switch (major)
    {
        case SF_FORMAT_WAV:
        case SF_FORMAT_WAVEX:
            return "WAV";
        case SF_FORMAT_NIST:
            return "NIST";
        case SF_FORMAT_OGG:
            return "Ogg";
        case SF_FORMAT_W64:
            return "Wave64";
        case SF_FORMAT_MPEG:
            return "MPEG";
        default:
            // "AIFF (Apple/SGI)" -> "AIFF"
            return libraryName (major).upToFirstOccurrenceOf (" (", false, false);
    }
}

/** The names of encodings that are not plain PCM or float. */
juce::String encodingName (int sub)
{
    switch (sub)
    {
        case SF_FORMAT_ULAW:
            return "mu-law";
        case SF_FORMAT_ALAW:
            return "A-law";
        case SF_FORMAT_VORBIS:
            return "Vorbis";
        case SF_FORMAT_OPUS:
            return "Opus";
        case SF_FORMAT_MPEG_LAYER_III:
            return "MP3";
        default:
            return libraryName (sub);
    }
}

/** Extensions beside libsndfile's own that name a container (and encoding) unmistakably. */
struct Alias
{
    const char* extension;
    int format;
};

// Looked through before libsndfile's list, so an entry here wins. Entries with an encoding ORed in
// make chooseOutputFormat() skip its search by depth: "ogg" and "opus" share a container and
// differ only in that encoding.
const Alias aliases[] {
    { "wav", SF_FORMAT_WAV },
    { "aif", SF_FORMAT_AIFF },
    { "ogg", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
    { "oga", SF_FORMAT_OGG | SF_FORMAT_VORBIS },
    { "opus", SF_FORMAT_OGG | SF_FORMAT_OPUS },
    { "mp3", SF_FORMAT_MPEG | SF_FORMAT_MPEG_LAYER_III },
};

/** The container (maybe with its encoding) an extension names; 0 for none. A header-less
    raw file could never be read back, and is not offered. */
int formatForExtension (const juce::String& extension)
{
    // The extension comes without its dot, in upper or lower case: "WAV" matches "wav", but ".wav"
    // matches nothing.
    const auto lower = extension.toLowerCase();

    for (const auto& alias : aliases)
        if (lower == alias.extension)
            return alias.format;

    // Sound Designer II keeps part of itself in a second file beside the first, which the
    // temporary file that becomes the output would leave behind.
    for (const auto& major : majors())
        if (major.extension == lower && major.format != SF_FORMAT_RAW && major.format != SF_FORMAT_SD2)
            return major.format;

    return 0;
}

bool isCheckedOk (int format, int numChannels, double sampleRate)
{
    SF_INFO info {};
    info.format = format;
    info.channels = numChannels;
    info.samplerate = (int) sampleRate;
    return sf_format_check (&info) != 0;
}

juce::String depthList (int major, int numChannels, double sampleRate)
{
    juce::StringArray depths;
    // 8 bits counts when either the signed or the unsigned form is accepted, since WAV has only
    // the unsigned one. The list still says 8 once.
    for (const auto sub : { SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32 })
        if (isCheckedOk (major | sub, numChannels, sampleRate) || (sub == SF_FORMAT_PCM_S8 && isCheckedOk (major | SF_FORMAT_PCM_U8, numChannels, sampleRate)))
            depths.add (juce::String (bitsPerSample (sub)));
    return depths.joinIntoString (", ");
}
} // namespace

juce::StringArray readableFormatNames()
{
    juce::StringArray names;
    for (const auto& major : majors())
        if (major.format != SF_FORMAT_RAW)
            names.addIfNotAlreadyThere (containerName (major.format));
    names.sort (true);
    return names;
}

juce::StringArray writableExtensions()
{
    juce::StringArray extensions;
    for (const auto& alias : aliases)
        extensions.add (alias.extension);

    for (const auto& major : majors())
        if (major.format != SF_FORMAT_RAW)
            extensions.addIfNotAlreadyThere (major.extension);

    // Only those this build can write at all (MP3 and Opus depend on how it was built).
    juce::StringArray writable;
    // A trial with 16-bit stereo at 48000 Hz: an extension stays only if its container takes that,
    // at 16 bits or deeper or in its one encoding. This also drops Sound Designer II, which the
    // loop above adds but formatForExtension() turns away.
    for (const auto& extension : extensions)
        if (chooseOutputFormat (extension, SF_FORMAT_PCM_16, 2, 48000.0).format != 0)
            writable.add (extension);
    writable.sort (true);
    return writable;
}

bool isFloat (int format) noexcept
{
    const auto sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_FLOAT || sub == SF_FORMAT_DOUBLE;
}

bool isPcm (int format) noexcept
{
    const auto sub = format & SF_FORMAT_SUBMASK;
    return sub == SF_FORMAT_PCM_S8 || sub == SF_FORMAT_PCM_U8 || sub == SF_FORMAT_PCM_16 || sub == SF_FORMAT_PCM_24 || sub == SF_FORMAT_PCM_32;
}

// Floats report 32 and 64, and 32 is also an integer depth, so code that picks an encoding has to
// ask isFloat() as well. 20-bit ALAC counts as 24, the next depth that the PCM encodings offer.
int bitsPerSample (int format) noexcept
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_DPCM_8:
            return 8;
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_DWVW_24:
        case SF_FORMAT_ALAC_20:
        case SF_FORMAT_ALAC_24:
            return 24;
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_ALAC_32:
        case SF_FORMAT_FLOAT:
            return 32;
        case SF_FORMAT_DOUBLE:
            return 64;
        case SF_FORMAT_VORBIS:
        case SF_FORMAT_OPUS:
        case SF_FORMAT_MPEG_LAYER_I:
        case SF_FORMAT_MPEG_LAYER_II:
        case SF_FORMAT_MPEG_LAYER_III:
            return 24;
        default: // 16-bit PCM, and the speech and ADPCM encodings, which decode to 16 bits
            return 16;
    }
}

bool hasFixedFrameSize (int format) noexcept
{
    switch (format & SF_FORMAT_SUBMASK)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
        case SF_FORMAT_ULAW:
        case SF_FORMAT_ALAW:
            return true;
        default:
            return false;
    }
}

juce::String describe (int format)
{
    const auto major = format & SF_FORMAT_TYPEMASK;
    const auto sub = format & SF_FORMAT_SUBMASK;
    const auto container = containerName (major);

    switch (sub)
    {
        case SF_FORMAT_PCM_S8:
        case SF_FORMAT_PCM_U8:
        case SF_FORMAT_PCM_16:
        case SF_FORMAT_PCM_24:
        case SF_FORMAT_PCM_32:
            return juce::String (bitsPerSample (format)) + "-bit " + container;
        case SF_FORMAT_FLOAT:
        case SF_FORMAT_DOUBLE:
            return juce::String (bitsPerSample (format)) + "-bit float " + container;
        default:
            return major == SF_FORMAT_MPEG ? encodingName (sub) : container + " " + encodingName (sub);
    }
}

std::mutex& openingLock()
{
    static std::mutex lock;
    return lock;
}

juce::String asClause (const char* libraryMessage)
{
    // A null message becomes "unknown error". Only the first letter is lowered at the end, so
    // capitals later in the message stay.
    auto clause = juce::String::fromUTF8 (libraryMessage != nullptr ? libraryMessage : "unknown error").trim();
    if (clause.contains ("Error : "))
        clause = clause.fromFirstOccurrenceOf ("Error : ", false, false);
    clause = clause.trimCharactersAtEnd (".");
    return clause.substring (0, 1).toLowerCase() + clause.substring (1);
}

juce::String describeRate (double sampleRate)
{
    // juce::String (double) switches to exponents for large rates ("2.8224e+06").
    if (juce::exactlyEqual (sampleRate, std::floor (sampleRate)) && std::abs (sampleRate) < 1.0e15)
        return juce::String ((juce::int64) sampleRate) + " Hz";

    // 44100.5 becomes "44100.500", then "44100.5". The zeros have to go before the dot: 44100.0001
    // gives "44100.000", where the dot stops the trimming and so protects the zeros of the whole
    // number.
    return juce::String (sampleRate, 3).trimCharactersAtEnd ("0").trimCharactersAtEnd (".") + " Hz";
}

juce::String describeChannels (int numChannels)
{
    return numChannels == 1 ? "mono" : numChannels == 2 ? "stereo"
                                                        : juce::String (numChannels) + " channels";
}

OutputFormat chooseOutputFormat (const juce::String& extension, int inputFormat, int numChannels, double sampleRate)
{
    const auto named = formatForExtension (extension);
    if (named == 0)
        return { 0, "cannot write '." + extension + "' files; name the output ." + juce::StringArray { "wav", "flac", "aiff", "caf", "w64", "rf64", "ogg", "opus", "mp3" }.joinIntoString (", .") + " or another format --help lists" };

    const auto major = named & SF_FORMAT_TYPEMASK;
    const auto name = containerName (major);
    // Each candidate is checked with the input's own channel count and rate, so a container that
    // has the encoding can still be refused for this input.
    const auto check = [&] (int format) { return isCheckedOk (format, numChannels, sampleRate); };

    // A lossy container, or an extension that names the encoding too: that encoding.
    if ((named & SF_FORMAT_SUBMASK) != 0 || major == SF_FORMAT_OGG || major == SF_FORMAT_MPEG)
    {
        // The input's depth and type play no part here: a 64-bit float input named .ogg becomes
        // Vorbis. A container found through libsndfile's list comes without an encoding, so Ogg
        // falls back to Vorbis and MPEG to Layer III.
        const auto format = (named & SF_FORMAT_SUBMASK) != 0 ? named : major | (major == SF_FORMAT_OGG ? SF_FORMAT_VORBIS : SF_FORMAT_MPEG_LAYER_III);
        if (! check (format))
            return { 0, "this build cannot write " + describe (format) + " files" };
        return { format, {} };
    }

    // For a lossy input this is the depth given to its decoded sound: an MP3 counts as 24, so an
    // output named .wav becomes 24-bit WAV.
    const auto depth = bitsPerSample (inputFormat);

    if (isFloat (inputFormat))
    {
        // Floats never fall through to the integer encodings below: a 32-bit float input named
        // .flac is refused. A 64-bit one passes over SF_FORMAT_FLOAT, as 32 is less than 64, and
        // needs a container that takes SF_FORMAT_DOUBLE.
        for (const auto sub : { SF_FORMAT_FLOAT, SF_FORMAT_DOUBLE })
        {
            // Float WAVs go out as WAVE_FORMAT_EXTENSIBLE: a plain float header lacks the
            // extension other programs expect of a format that is not PCM.
            const auto container = major == SF_FORMAT_WAV ? SF_FORMAT_WAVEX : major;
            if (bitsPerSample (sub) >= depth && check (container | sub))
                return { container | sub, {} };
        }

        return { 0, "the input is " + juce::String (depth) + "-bit float, which " + name + " cannot store; name the output .wav" };
    }

    // The order matters, as the first match wins. Where a container takes both 8-bit forms, an
    // 8-bit input gets the unsigned one. With .flac, a 16-bit input passes over both 8-bit entries
    // and gets PCM_16, while a 32-bit one finds nothing deep enough and is refused below.
    for (const auto sub : { SF_FORMAT_PCM_U8, SF_FORMAT_PCM_S8, SF_FORMAT_PCM_16, SF_FORMAT_PCM_24, SF_FORMAT_PCM_32 })
        if (bitsPerSample (sub) >= depth && check (major | sub))
            return { major | sub, {} };

    // An empty list means that no integer depth is accepted at all, so depth is not the obstacle
    // and the message names the channels and rate instead.
    const auto depths = depthList (major, numChannels, sampleRate);
    if (depths.isEmpty())
        return { 0, name + " cannot store " + describeChannels (numChannels) + " audio at " + describeRate (sampleRate) };

    return { 0, "the input is " + juce::String (depth) + "-bit, but " + name + " stores only " + depths + " bit; name the output .wav" };
}

} // namespace vuskcomp::render::audioformats
