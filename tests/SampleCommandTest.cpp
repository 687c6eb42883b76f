/*
 * Runs the command-line sampler on short WAV files generated from formulas and checks what it
 * writes, prints and returns. Most tests go through run, which captures both output streams; a few
 * call convertFile, applySampleEdits or the argc/argv entry directly to reach a result the text
 * does not show. Expected values come from a live processor recording, from a plain conversion of
 * the same input, or from worked note rates. The exit status is part of the contract: 0 for
 * success, 1 when an input fails, 2 for a usage error. All files share one folder under fixed
 * names that outlive a test, so a test passes --force or first deletes the output whose absence or
 * creation it checks.
 */
#include "SampleCommand.h"
#include "SampleEdits.h"

#include "EngineTestHelpers.h"
#include "Files/SampleFileWriters.h"
#include "TestAudioFiles.h"

#include <gtest/gtest.h>
#include <sndfile.h>

#include <cmath>
#include <functional>
#include <map>
#include <sstream>

namespace
{
// Creates the folder on every call, so a test can ask for a path in it without any set-up step or
// fixed order among the tests.
juce::File folder()
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("cli");
    dir.createDirectory();
    return dir;
}

using test_audio::busy;
using test_audio::Signal;

// The signal is a function of channel and frame, not a buffer, so the same one can be written to a
// file here and fed block by block to liveRecording.
juce::File writeWav (const juce::String& name, int rate, int channels, long frames, const Signal& signal)
{
    return test_audio::writeWav (folder().getChildFile (name), rate, channels, frames, signal);
}

/** What the processor itself records of the signal played into its input in 512-frame
    blocks from the first frame, until the signal or the tracker limit ends. */
std::vector<int8_t> liveRecording (int rate, int channels, long frames, const Signal& signal, const OfflineSampler::Settings& s)
{
    auto p = testing_helpers::makeProcessor (false);
    // Note, clock, gain and limit are all set before recording starts, so the whole take is made
    // under one set of settings.
    testing_helpers::setParameter (*p, kParamNoteIdx, (float) s.noteIndex);
    testing_helpers::setParameter (*p, kParamPalMode, s.pal ? 1.0f : 0.0f);
    testing_helpers::setParameter (*p, kParamMicGain, s.inputGainDb);
    p->setRecLimit (s.recLimit);
    p->prepareToPlay (rate, 512);
    p->startRecording();

    juce::AudioBuffer<float> buffer (2, 512);
    juce::MidiBuffer midi;
    // The limit flag is read between blocks only. The block in which the limit is reached is still
    // played in full, and the recorder itself has to stop at the exact value.
    for (long start = 0; start < frames && ! p->getEngineState().limitEnded; start += 512)
    {
        // The last block may be shorter: 33075 frames are 64 blocks of 512 and one of 307. Padding
        // it to 512 would record silence that the file does not hold.
        const auto n = (int) juce::jmin (512L, frames - start);
        // Shrinks the buffer without keeping or clearing its contents and without reallocating;
        // that is enough because the loop below writes every sample of both channels.
        buffer.setSize (2, n, false, false, true);
        // A mono signal goes to both inputs: with channels = 1, jmin (1, 0) picks channel 0 for
        // the right side too.
        for (int i = 0; i < n; ++i)
            for (int c = 0; c < 2; ++c)
                buffer.setSample (c, i, signal (juce::jmin (c, channels - 1), start + i));
        p->processBlock (buffer, midi);
    }

    // The take is read only after the stop, which turns what was recorded into the sample. The
    // vector is returned by value and so outlives the processor.
    p->stopRecording();
    return p->getTake().sample;
}

// A raw file has no header: each byte is one signed value and the file size is the sample count. A
// file that cannot be read gives an empty vector, so callers compare sizes or contents.
std::vector<int8_t> readRaw (const juce::File& file)
{
    juce::MemoryBlock bytes;
    file.loadFileAsData (bytes);
    const auto* data = static_cast<const int8_t*> (bytes.getData());
    return { data, data + bytes.getSize() };
}

// Both strings are replaced, not appended to, so after several runs they hold the text of the last
// one only.
int run (const juce::StringArray& args, std::string& out, std::string& err)
{
    std::ostringstream o, e;
    const auto code = runSampleCommand (args, o, e);
    out = o.str();
    err = e.str();
    return code;
}
} // namespace

TEST (VexelSample, ConversionIsTheProcessorsOwnRecording)
{
    // Each note's rate as the clock over the machine's period: C1 PAL 3546895 / 856, C2 NTSC
    // 3579545 / 428, G#2 PAL 3546895 / 269, B3 NTSC 3579545 / 113.
    struct Note
    {
        int index;
        bool pal;
        float rateHz;
    };
    // Covers both ends of the note table and both clocks, so a mistake in the lowest or highest
    // period or a swapped clock shows.
    const Note notes[] = { { 0, true, 4143.5688f }, { 12, false, 8363.4229f }, { 20, true, 13185.483f }, { 35, false, 31677.389f } };

    for (const auto rate : { 22050, 44100, 48000, 96000 })
    {
        for (const auto channels : { 1, 2 })
        {
            // One and a half seconds. At the slowest rate here, 4143.57 Hz, that gives about 6215
            // values, which is where the lower bound of 6000 below comes from.
            const long frames = rate * 3 / 2;
            const Signal signal = [rate] (int c, long i) { return busy (c, i, rate); };
            const auto input = writeWav ("in.wav", rate, channels, frames, signal);

            for (const auto& note : notes)
            {
                SCOPED_TRACE (juce::String (rate) + " Hz, " + juce::String (channels) + " channels, note " + juce::String (note.index) + (note.pal ? " PAL" : " NTSC"));
                SampleOptions options;
                options.settings.noteIndex = note.index;
                options.settings.pal = note.pal;
                // A gain other than zero is used so that the gain stage is compared as well; the
                // same settings object goes to liveRecording.
                options.settings.inputGainDb = 3.0f;
                options.format = SampleFileFormat::raw;
                // The one output name is reused for every rate, channel count and note, so each
                // conversion after the first has to replace a file.
                options.force = true;
                const auto output = folder().getChildFile ("out.raw");

                ConversionReport report;
                juce::String error;
                ASSERT_TRUE (convertFile (input, output, options, report, error)) << error;

                const auto expected = liveRecording (rate, channels, frames, signal, options.settings);
                // Guards the comparison: two empty or nearly empty recordings would match and
                // prove nothing.
                ASSERT_GT (expected.size(), 6000u);
                // Clearing the lowest bit rounds down to an even count: 6215 becomes 6214. The
                // report must give the count written, not the count recorded.
                EXPECT_EQ (report.samples, (int) (expected.size() & ~size_t (1))) << "what the file holds";
                EXPECT_FLOAT_EQ (report.rateHz, note.rateHz);
                // At most 31677.389 * 1.5, about 47516 values, are taken, well below the smallest
                // tracker limit of 130560, so nothing may be reported as dropped.
                EXPECT_EQ (report.droppedSeconds, 0.0);

                // The raw file holds the recording, cut to an even length.
                const auto written = readRaw (output);
                // Has to be an ASSERT: std::equal below is given no end for the expected values
                // and would read past them if the file were longer.
                ASSERT_EQ (written.size(), expected.size() & ~size_t (1));
                EXPECT_TRUE (std::equal (written.begin(), written.end(), expected.begin()));
            }
        }
    }
}

TEST (VexelSample, EachTrackerLimitCutsTheInputAndSaysHowMuch)
{
    const int rate = 44100;
    const long frames = rate * 32L; // 32 s at B3 (31388 Hz) exceed even OCTAMED's 960000
    const auto input = writeWav ("long.wav", rate, 1, frames, [] (int c, long i) { return busy (c, i, rate); });
    // The option's spelling and the most values each tracker takes. All three maxima are even, so
    // the even cut leaves them as they are.
    const std::pair<const char*, int> limits[] = { { "protracker", 131070 }, { "oktalyzer", 130560 }, { "octamed", 960000 } };

    for (const auto& [name, maximum] : limits)
    {
        SCOPED_TRACE (name);
        const auto output = folder().getChildFile (juce::String (name) + ".iff");
        std::string out, err;
        // A cut take is still a success: the status stays 0 and the loss is told on the error
        // stream, which the next two checks read.
        EXPECT_EQ (run ({ "--note", "B3", "--limit", name, "--force", "--output", output.getFullPathName(), input.getFullPathName() }, out, err), 0);
        EXPECT_NE (err.find ("warning"), std::string::npos) << err;
        EXPECT_NE (err.find (juce::String (name).toUpperCase().toStdString() + " limit"), std::string::npos) << err;

        // libsndfile reads the IFF back: 8SVX at the note's rate, every value.
        SF_INFO info {};
        auto* file = sf_open (output.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (file, nullptr);
        EXPECT_EQ (info.format & SF_FORMAT_TYPEMASK, SF_FORMAT_SVX);
        // The header's rate is a whole number, so B3's 31388.45 Hz is stored as 31388.
        EXPECT_EQ (info.samplerate, 31388);
        EXPECT_EQ (info.frames, maximum);
        // The checks above are EXPECTs, which do not leave the test, so the file is closed even
        // when one of them fails.
        sf_close (file);
    }
}

TEST (VexelSample, AboveTheFilesRateEveryTickOfTheNotesRateIsKept)
{
    // One second of 22.05 kHz at B3 PAL (31388.45 Hz) must give 31388 values, or the file
    // labelled 31388 Hz would play 1.42 times too fast.
    const auto input = writeWav ("short.wav", 22050, 1, 22050, [] (int c, long i) { return busy (c, i, 22050); });
    const auto output = folder().getChildFile ("b3.raw");
    std::string out, err;
    ASSERT_EQ (run ({ "--note", "B3", "--format", "raw", "--force", "--output", output.getFullPathName(), input.getFullPathName() }, out, err), 0) << err;
    // One tick lost would show here: 31387 values would be cut to 31386, not rounded up to 31388.
    EXPECT_EQ (readRaw (output).size(), 31388u);
}

TEST (VexelSample, NormaliseBringsThePeakToFullScale)
{
    // A peak of 0.25 becomes about 32 of 127, far from the bound below, so only normalising can
    // reach it.
    const auto input = writeWav ("quiet.wav", 44100, 1, 44100, [] (int, long i) { return 0.25f * std::sin ((float) i * 0.05f); });
    SampleOptions options;
    options.normalise = true;
    options.format = SampleFileFormat::raw;
    options.force = true;
    ConversionReport report;
    juce::String error;
    ASSERT_TRUE (convertFile (input, folder().getChildFile ("loud.raw"), options, report, error)) << error;

    const auto values = readRaw (folder().getChildFile ("loud.raw"));
    const auto [low, high] = std::minmax_element (values.begin(), values.end());
    // Both signs are checked, with a margin of two steps, because ticks need not land equally
    // close to the positive and the negative peak and one gain scales both.
    EXPECT_GE (*high, 125);
    EXPECT_LE (*low, -125);
}

// The edits on the sampled take, each checked against the plain conversion's values.
TEST (VexelSample, EditsTrimNormaliseFadeLoopAndSafeStartTheTake)
{
    const auto input = writeWav ("edits.wav", 44100, 1, 44100, [] (int, long i) { return 0.3f * std::sin ((float) i * 0.01f); });
    const auto output = folder().getChildFile ("edits.iff");
    // Gives back the whole IFF file, header included; field and body pick it apart. Every call
    // overwrites the same output, so a result has to be kept in its vector before the next call.
    const auto convert = [&] (juce::StringArray options) {
        std::string out, err;
        options.addArray ({ "--force", "--output", output.getFullPathName(), input.getFullPathName() });
        EXPECT_EQ (run (options, out, err), 0) << err;
        juce::MemoryBlock block;
        output.loadFileAsData (block);
        return std::vector<uint8_t> (static_cast<const uint8_t*> (block.getData()), static_cast<const uint8_t*> (block.getData()) + block.getSize());
    };
    // Reads a big-endian 32-bit header field. In the 8SVX voice header, byte 20 holds the one-shot
    // length, 24 the repeat length and 28 the samples per cycle.
    const auto field = [] (const std::vector<uint8_t>& b, size_t at) { return (int) (b[at] << 24 | b[at + 1] << 16 | b[at + 2] << 8 | b[at + 3]); };
    const auto body = [] (const std::vector<uint8_t>& b) { return std::vector<int8_t> (b.begin() + kIffHeaderSize, b.end()); };

    // C2 PAL, 8287.14 Hz: 0.5 s is value 4144, 0.75 s value 6215.
    const auto plain = body (convert ({}));
    const auto trimmed = convert ({ "--trim", "0.5:0.75" });
    // Value 6215 is the first one left out: 6215 - 4144 = 2071.
    ASSERT_EQ (body (trimmed).size(), 2070u); // 2071 rounded down to an even count
    EXPECT_EQ (body (trimmed), std::vector<int8_t> (plain.begin() + 4144, plain.begin() + 4144 + 2070));
    // An empty START means the first value: 6215 values are kept and cut to 6214.
    EXPECT_EQ (body (convert ({ "--trim", ":0.75" })).size(), 6214u);
    // An empty END means the end of the take: 8286 - 4144 = 4142 values.
    EXPECT_EQ (body (convert ({ "--trim", "0.5:" })).size(), (plain.size() - 4144) & ~(size_t) 1);

    // Normalised: the part's peak (0.3 of full scale, about 38) brought to 127.
    const auto loud = body (convert ({ "--trim", "0.5:0.75", "--normalise" }));
    EXPECT_EQ (*std::max_element (loud.begin(), loud.end()), 127);

    // A 1 ms fade in covers round(8.287) = 8 values: the first is silence, the ninth untouched.
    const auto faded = body (convert ({ "--trim", "0.5:0.75", "--fade-in", "1", "--fade-out", "1" }));
    EXPECT_EQ (faded[0], 0);
    EXPECT_EQ (faded[8], plain[4144 + 8]);
    // The fade has to be laid over the even count. Over the uncut 2071 values its silent end would
    // be value 2070, which is not written, and the file would end on a click.
    EXPECT_EQ (faded[2069], 0) << "the fade out ends on the last value written";
    EXPECT_EQ (faded[2061], plain[4144 + 2061]) << "and is 8 values long";

    const auto looped = convert ({ "--trim", "0.5:0.75", "--loop", "0.6", "--safe-start" });
    // 0.6 s is value 4972 of the input, and the file counts from START: 4972 - 4144 = 828 values
    // before the loop, then 2070 - 828 = 1242 inside it.
    EXPECT_EQ (field (looped, 20), 4972 - 4144);
    EXPECT_EQ (field (looped, 24), 2070 - (4972 - 4144));
    // Value 4144 is about 21 (0.3 * sin 220.5 * 127), so a start zeroed by --safe-start would be
    // noticed.
    EXPECT_EQ (body (looped)[0], plain[4144]) << "a looped file keeps its start";

    const auto safe = convert ({ "--safe-start", "--milkytracker" });
    // Without a loop, --safe-start zeroes the first two values and leaves the third alone.
    // --milkytracker has no loop to move here, so the cycle field checked below stays 0.
    EXPECT_EQ (body (safe)[0], 0);
    EXPECT_EQ (body (safe)[1], 0);
    EXPECT_EQ (body (safe)[2], plain[2]);
    EXPECT_EQ (field (safe, 28), 0);
    EXPECT_EQ (field (convert ({}), 28), 0) << "a one-shot has no cycle";

    // 0.2 s is value 1657: the loop starts on 1656, an even count in. With MILKY its start
    // and length move to where MilkyTracker reads them.
    const auto oddLoop = convert ({ "--loop", "0.2" });
    // The parts before and inside the loop add up to the file: 1656 + 6630 = 8286. The third field
    // is the cycle length that an ordinary loop is given.
    EXPECT_EQ (std::vector<int> ({ field (oddLoop, 20), field (oddLoop, 24), field (oddLoop, 28) }), (std::vector<int> { 1656, 8286 - 1656, 32 }));
    const auto milkyLoop = convert ({ "--loop", "0.2", "--milkytracker" });
    // The loop start now stands in the repeat field and the loop length, 6630, in the cycle field;
    // the one-shot field keeps 1656.
    EXPECT_EQ (std::vector<int> ({ field (milkyLoop, 20), field (milkyLoop, 24), field (milkyLoop, 28) }), (std::vector<int> { 1656, 1656, 8286 - 1656 }));

    // The line printed is what the file holds: the even count, its seconds, its loop.
    const auto printed = [&] (juce::StringArray options) {
        std::string out, err;
        options.addArray ({ "--force", "--output", output.getFullPathName(), input.getFullPathName() });
        EXPECT_EQ (run (options, out, err), 0) << err;
        // The streams are joined because only the text matters to these checks, not which stream
        // carries it.
        return out + err;
    };
    EXPECT_NE (printed ({}).find ("edits.iff: C2, 8287 Hz, 8286 samples, 1.00 s\n"), std::string::npos);
    EXPECT_NE (printed ({ "--trim", "0.5:0.75" }).find ("edits.iff: C2, 8287 Hz, 2070 samples, 0.25 s\n"), std::string::npos);
    // The loop position is told from the file's first value, not from the input's: 828 / 8287.14
    // is 0.10 s although 0.6 s was asked for.
    EXPECT_NE (printed ({ "--trim", "0.5:0.75", "--loop", "0.6" }).find ("2070 samples, 0.25 s, loop from 828 (0.10 s)\n"), std::string::npos);

    // A raw file carries no loop: it is a file without one, with SAFE START's zeros, and a
    // loop it leaves out never refuses it.
    const auto rawOutput = folder().getChildFile ("edits.raw");
    // Every call has to include --loop, since the notice that the loop was left out is checked
    // each time.
    const auto raw = [&] (juce::StringArray options) {
        std::string out, err;
        options.addArray ({ "--format", "raw", "--force", "--output", rawOutput.getFullPathName(), input.getFullPathName() });
        EXPECT_EQ (run (options, out, err), 0) << err;
        EXPECT_NE (err.find ("a raw file carries no loop; --loop was left out"), std::string::npos) << err;
        return readRaw (rawOutput);
    };
    // The opposite of the looped IFF above: with the loop dropped, the file counts as a one-shot
    // and its start is zeroed.
    const auto safeRaw = raw ({ "--safe-start", "--loop", "0.5" });
    EXPECT_EQ (std::vector<int8_t> (safeRaw.begin(), safeRaw.begin() + 3), (std::vector<int8_t> { 0, 0, plain[2] }));
    // The loop at 0.5 s lies beyond the kept 0.3 s, which would refuse an IFF. Here the file is
    // written: 0.3 * 8287.14 = 2486 values, already even.
    EXPECT_EQ (raw ({ "--trim", ":0.3", "--loop", "0.5" }).size(), 2486u);
    EXPECT_EQ (raw ({ "--loop", "300000" }).size(), 8286u);

    // Edits that do not fit this take: refused as usage errors, nothing written. Huge
    // times do not wrap round into the take.
    output.deleteFile();
    // Each entry pairs options with part of the message they must give. The two times near 518269
    // s sit around 2^32 values at this rate: 518270 s would wrap in 32 bits to about value 7600,
    // inside the take, and 518266 s to a negative one. The pair 0.5:0.5001 rounds to 4144 at both
    // ends and keeps no value at all.
    for (const auto& [options, why] : std::vector<std::pair<juce::StringArray, const char*>> {
             { { "--loop", "300000" }, "--loop: the take is only 1." },
             { { "--loop", juce::String::repeatedString ("9", 400) }, "is not a time in seconds" },
             { { "--trim", ":518270" }, "--trim: the take is only 1." },
             { { "--trim", ":518266" }, "--trim: the take is only 1." },
             { { "--trim", "100000000:" }, "--trim: the take is only 1." },
             { { "--fade-out", "60000" }, "--fade-out: a fade of" },
             { { "--trim", "2:" }, "--trim: the take is only 1." },
             { { "--trim", "0.5:0.5001" }, "--trim: fewer than 2 values" },
             { { "--trim", ":0.1", "--loop", "0.2" }, "--loop: the loop start lies outside START to END" },
             { { "--trim", ":0.1", "--fade-in", "200" }, "--fade-in: a fade of 1657 values does not fit" } })
    {
        std::string out, err;
        // No --force is added. The output was deleted before the loop, so its absence after each
        // run shows that the refusal came before any writing.
        auto args = options;
        args.addArray ({ "--output", output.getFullPathName(), input.getFullPathName() });
        EXPECT_EQ (run (args, out, err), 2) << why;
        EXPECT_NE (err.find (why), std::string::npos) << err;
        EXPECT_FALSE (output.exists());
    }
}

TEST (VexelSample, BadInputIsNamedAndTheOtherInputsAreStillConverted)
{
    // Placed third of five below, after two inputs that fail and before two more, so its file
    // shows that a failure stops neither what follows nor what is already done.
    const auto good = writeWav ("good.wav", 44100, 2, 22050, [] (int c, long i) { return busy (c, i, 44100); });
    const auto corrupt = folder().getChildFile ("corrupt.wav");
    corrupt.replaceWithText ("RIFF this is not audio at all, only words");
    const auto surround = writeWav ("surround.wav", 44100, 3, 1000, [] (int, long) { return 0.1f; });
    const auto missing = folder().getChildFile ("missing.wav");
    // The run below names no output and gives no --force, so a good.iff left from before would be
    // refused and the test would fail.
    folder().getChildFile ("good.iff").deleteFile();

    std::string out, err;
    EXPECT_EQ (run ({ missing.getFullPathName(), corrupt.getFullPathName(), good.getFullPathName(), surround.getFullPathName(), folder().getFullPathName() }, out, err), 1);

    EXPECT_NE (err.find ("missing.wav: no such file"), std::string::npos) << err;
    EXPECT_NE (err.find ("corrupt.wav: "), std::string::npos) << err;
    EXPECT_NE (err.find ("surround.wav: 3 channels"), std::string::npos) << err;
    EXPECT_NE (err.find ("is a folder"), std::string::npos) << err;
    // Four inputs fail and each ends one line, so neither a usage text nor a second message for
    // the same input may be added.
    EXPECT_EQ (std::count (err.begin(), err.end(), '\n'), 4) << "one line each";
    EXPECT_TRUE (folder().getChildFile ("good.iff").existsAsFile());
    // Half a second is 4143 whole ticks, cut to 4142.
    EXPECT_NE (out.find ("good.iff: C2, 8287 Hz, 4142 samples, 0.50 s"), std::string::npos) << out;
    EXPECT_FALSE (folder().getChildFile ("corrupt.iff").exists());
    EXPECT_FALSE (folder().getChildFile ("surround.iff").exists());
}

TEST (VexelSample, AnExistingFileIsReplacedOnlyWithForce)
{
    const auto input = writeWav ("kick.wav", 44100, 1, 22050, [] (int c, long i) { return busy (c, i, 44100); });
    const auto output = folder().getChildFile ("kick.raw");
    output.replaceWithText ("keep me");

    std::string out, err;
    // Without --output the name comes from the input and the format: kick.wav gives kick.raw
    // beside it. An existing file counts as a failed input, status 1, not as a usage error.
    EXPECT_EQ (run ({ "--format", "raw", input.getFullPathName() }, out, err), 1);
    EXPECT_NE (err.find ("exists (use --force"), std::string::npos) << err;
    EXPECT_EQ (output.loadFileAsString(), "keep me");

    // Also covers the joined spelling, --format=raw, next to the two-word one used above.
    EXPECT_EQ (run ({ "--format=raw", "--force", input.getFullPathName() }, out, err), 0) << err;
    EXPECT_EQ (output.getSize(), 4142);
}

TEST (VexelSample, OptionsOutOfRangeAreUsageErrors)
{
    // Option, the word after it, and part of the expected message. --9xx-grid takes no value, so
    // in the last row the second word is simply an input.
    const char* const cases[][3] = {
        { "--note", "H2", "--note: unknown note 'H2'" },
        { "--note", "36", "--note: unknown note '36'" },
        { "--gain", "99", "--gain: '99' is not a gain" },
        { "--gain", "loud", "--gain: 'loud' is not a gain" },
        // Found by the argument fuzzer: the framework's number conversion overflowed an
        // int on these (UndefinedBehaviorSanitizer).
        { "--gain", "1e8888888888", "--gain: '1e8888888888' is not a gain" },
        { "--note", "99999999999", "--note: unknown note '99999999999'" },
        { "--clock", "secam", "--clock: 'secam'" },
        { "--limit", "fasttracker", "--limit: 'fasttracker'" },
        { "--format", "aiff", "--format: 'aiff' is not iff, raw, wav or mod" },
        { "--loop-crossfade", "0", "--loop-crossfade: '0' is not a length" },
        { "--bogus", "x.wav", "--bogus: unknown option" },
        { "--trim", "1:0.5", "--trim: START 1 is not before END 0.5" },
        { "--trim", "0.5", "--trim: '0.5' is not START:END" },
        { "--trim", "-1:2", "--trim: '-1:2' is not START:END" },
        { "--fade-in", "0", "--fade-in: '0' is not a length" },
        { "--fade-out", "ten", "--fade-out: 'ten' is not a length" },
        { "--loop", "-0.5", "--loop: '-0.5' is not a time" },
        { "--slices", "1", "--slices: '1' is not N (2..99)" },
        { "--slices", "hits:101", "--slices: 'hits:101'" },
        { "--slices", "at:0.1,,0.2", "--slices: 'at:0.1,,0.2'" },
        { "--slices", "hitz", "--slices: 'hitz'" },
        { "--9xx-grid", "in.wav", "--9xx-grid: moves slices, but --slices is not given" },
    };

    for (const auto& c : cases)
    {
        std::string out, err;
        // An input that cannot be opened gives status 1, so 2 shows that the options were refused
        // before in.wav was looked for.
        EXPECT_EQ (run ({ c[0], c[1], "in.wav" }, out, err), 2) << c[0];
        EXPECT_NE (err.find (c[2]), std::string::npos) << err;
    }

    std::string out, err;
    EXPECT_EQ (run ({}, out, err), 2);
    // One output name cannot serve two inputs, so the command refuses instead of letting the
    // second overwrite the first.
    EXPECT_EQ (run ({ "--output", "a.iff", "one.wav", "two.wav" }, out, err), 2);
    EXPECT_EQ (run ({ "--help" }, out, err), 0);
    EXPECT_NE (out.find ("usage: vexel-sample"), std::string::npos);

    EXPECT_EQ (run ({ "--list-notes" }, out, err), 0);
    // Index, name, period, then the PAL and NTSC rates: 3546895 / 428 = 8287.14 and 3579545 / 428
    // = 8363.42.
    EXPECT_NE (out.find ("   12 C2      428     8287.14     8363.42"), std::string::npos) << out;
}

// Found by the argument fuzzer: a fade made before the loop was refused stayed in the take.
TEST (VexelSample, EditsThatAreRefusedLeaveTheTakeAsItWas)
{
    Take take;
    // One second of a constant 100. A fade of any length would change some of these values, so the
    // comparison below cannot miss one.
    take.sample.assign (8287, 100);
    take.sampleRateHz = 8287.0f;
    const auto before = take.sample;

    SampleOptions options;
    juce::String error;
    // Parsing has to succeed: a loop at 1 s is a valid time and is wrong only for this take, where
    // it means value 8287, one past the last index. The 10 ms fade fits, so the refusal comes from
    // the loop alone.
    ASSERT_TRUE (parseSampleOptions ({ "--fade-in", "10", "--loop", "1", "in.wav" }, options, error)) << error;

    ExportOptions exportOptions;
    EditOutcome outcome;
    // The returned text is the error, beginning with the option at fault.
    EXPECT_TRUE (applySampleEdits (take, options, exportOptions, outcome).startsWith ("--loop: "));
    EXPECT_EQ (take.sample, before);
    EXPECT_EQ (take.playStart, 0);
}

// Found by the argument fuzzer: a word that is not UTF-8 sent the framework's tokenising
// of --trim's value past its end (AddressSanitizer: negative-size-param).
TEST (VexelSample, AnArgumentThatIsNotUtf8IsAUsageError)
{
    // 0xba is a UTF-8 continuation byte, which cannot stand alone.
    const char* const argv[] = { "vexel-sample", "--trim", "\xba", "in.wav" };
    std::ostringstream out, err;

    // Uses the argc/argv entry because the raw bytes have to reach the command; run takes strings
    // that are already converted. The argument number in the message is the argv index, with the
    // program name as 0.
    EXPECT_EQ (runSampleCommand (4, argv, out, err), 2);
    EXPECT_NE (err.str().find ("argument 2 is not UTF-8 text"), std::string::npos) << err.str();
}

TEST (VexelSample, TheCommandLineAsAUserTypesIt)
{
    // Two inputs into a folder that does not exist yet, with a numeric note and --normalise:
    // quiet input brought to full scale, each file named after its input.
    const Signal quiet = [] (int, long i) { return 0.1f * std::sin ((float) i * 0.01f); };
    const auto a = writeWav ("a.wav", 44100, 1, 44100, quiet);
    const auto b = writeWav ("b.wav", 44100, 1, 44100, quiet);
    const auto outDir = folder().getChildFile ("made/by/the/command");
    // Two steps up from the output folder is made/by, which is deleted with all it holds, so the
    // command has to create several levels and not just the last one.
    outDir.getParentDirectory().getParentDirectory().deleteRecursively();

    std::string out, err;
    ASSERT_EQ (run ({ "--note", "24", "--format", "raw", "--normalise", "--output-dir", outDir.getFullPathName(), a.getFullPathName(), b.getFullPathName() }, out, err), 0) << err;

    for (const auto* name : { "a.raw", "b.raw" })
    {
        SCOPED_TRACE (name);
        const auto values = readRaw (outDir.getChildFile (name));
        // ASSERT, because the peak below is read through an iterator that an empty vector would
        // not have.
        ASSERT_EQ (values.size(), 16574u & ~1u) << "a second at C3 (note 24, 16574.3 Hz), cut to an even length";
        EXPECT_EQ (*std::max_element (values.begin(), values.end()), 127) << "normalised";
    }

    // An input too short to give two values at the note is named, and nothing is written.
    const auto tiny = writeWav ("tiny.wav", 96000, 1, 3, quiet);
    const auto tinyOut = folder().getChildFile ("tiny.raw");
    tinyOut.deleteFile();
    // Three frames at 96 kHz last 31 microseconds, while one C1 tick lasts 241. The options
    // themselves are valid, so this is a failed input, status 1.
    EXPECT_EQ (run ({ "--note", "C1", "--format", "raw", "--output", tinyOut.getFullPathName(), tiny.getFullPathName() }, out, err), 1);
    EXPECT_NE (err.find ("too short"), std::string::npos) << err;
    EXPECT_FALSE (tinyOut.exists());
}

// --preview: a 16-bit WAV at 48 kHz of the kept part as PLAY plays it, one 48 kHz sample
// for each step of the take's rate; --hear shapes only the preview, never the 8-bit file.
TEST (VexelSample, APreviewPlaysTheKeptPartAt48kHzAndHearLeavesTheFileAlone)
{
    const auto input = writeWav ("preview.wav", 44100, 1, 44100, [] (int c, long i) { return busy (c, i, 44100); });
    const auto output = folder().getChildFile ("preview.iff");
    const auto preview = folder().getChildFile ("heard.wav");
    std::map<std::string, juce::MemoryBlock> files, previews;

    // The same conversion three times, with only --hear changing, so any difference between the
    // runs comes from that option.
    for (const auto* hear : { "off", "a500", "a1200-led" })
    {
        std::string out, err;
        ASSERT_EQ (run ({ "--force", "--trim", "0.2:0.7", "--hear", hear, "--preview", preview.getFullPathName(), "--output", output.getFullPathName(),
                          input.getFullPathName() },
                        out, err),
                   0)
            << err;
        // loadFileAsData appends to its block, so each setting needs an entry of its own, which
        // the map creates empty.
        output.loadFileAsData (files[hear]);
        preview.loadFileAsData (previews[hear]);

        SF_INFO info {};
        auto* file = sf_open (preview.getFullPathName().toRawUTF8(), SFM_READ, &info);
        ASSERT_NE (file, nullptr);
        sf_close (file);
        // The header is already filled in when the file is opened, so the checks can follow the
        // close.
        EXPECT_EQ (info.samplerate, 48000);
        EXPECT_EQ (info.format, SF_FORMAT_WAV | SF_FORMAT_PCM_16);
        // 4144 values (0.2 to 0.7 s, even) at 8287.1 Hz: 24002.5 samples at 48 kHz.
        EXPECT_NEAR ((double) info.frames, 24002.5, 1.0) << hear;
    }

    EXPECT_EQ (files["off"], files["a500"]);
    EXPECT_EQ (files["off"], files["a1200-led"]);
    EXPECT_NE (previews["off"], previews["a500"]);
    EXPECT_NE (previews["a500"], previews["a1200-led"]);

    std::string out, err;
    EXPECT_EQ (run ({ "--hear", "a600", "in.wav" }, out, err), 2);
    EXPECT_NE (err.find ("--hear: 'a600' is not off, a500, a500-led, a1200 or a1200-led"), std::string::npos) << err;
}

TEST (VexelSample, SlicesAreTheKeptTakeCutAsAskedWithTheirTable)
{
    const auto input = writeWav ("break.wav", 44100, 1, 44100, [] (int, long frame) { return busy (0, frame, 44100.0); });
    const auto output = folder().getChildFile ("break.raw");
    std::string out, err;

    // Four equal parts of the kept 0.1 .. 0.6 s (4142 values): each file holds the
    // whole file's values from where the table says, cut to an even count.
    ASSERT_EQ (run ({ "--format", "raw", "--force", "--trim", "0.1:0.6", "--slices", "4", "--output", output.getFullPathName(), input.getFullPathName() }, out, err), 0) << err;
    // The whole take is still written as break.raw; the slices and their table come in addition to
    // it.
    EXPECT_NE (out.find ("break_01.raw .. break_04.raw: 4 slices, listed in break_slices.txt"), std::string::npos) << out;
    const auto whole = readRaw (output);
    const auto rows = juce::StringArray::fromLines (folder().getChildFile ("break_slices.txt").loadFileAsString());
    // Quarters of 4142 fall at 1035.5, 2071 and 3106.5, rounded down. The lengths are the gaps
    // between them cut to even: 1035 becomes 1034, while 4142 - 3106 = 1036 stays.
    const int firsts[] = { 0, 1035, 2071, 3106 };
    const int lengths[] = { 1034, 1036, 1034, 1036 };

    for (int i = 0; i < 4; ++i)
    {
        // The columns are aligned with runs of blanks, so the empty tokens are removed before
        // counting columns. Row 0 of the table is its heading, hence rows[i + 1].
        auto row = juce::StringArray::fromTokens (rows[i + 1], " ", "");
        row.removeEmptyStrings();
        EXPECT_EQ (row[1].getIntValue(), firsts[i]);
        EXPECT_EQ (row[2].getIntValue(), lengths[i]);
        const auto part = readRaw (folder().getChildFile ("break_0" + juce::String (i + 1) + ".raw"));
        EXPECT_EQ (part, std::vector<int8_t> (whole.begin() + firsts[i], whole.begin() + firsts[i] + lengths[i])) << i;
    }

    // On the 9xx grid: 0.2 s at C2 PAL is value 1657 of the take, 828 from START at 0.1 s
    // (829); the grid puts it on 768 (903).
    ASSERT_EQ (run ({ "--format", "raw", "--force", "--trim", "0.1:", "--slices", "at:0.1,0.2", "--9xx-grid", "--output", output.getFullPathName(), input.getFullPathName() }, out, err), 0) << err;
    const auto table = juce::StringArray::fromLines (folder().getChildFile ("break_slices.txt").loadFileAsString());
    // The 9xx effect jumps in steps of 256 values: 828 / 256 is 3.2, so the second slice moves to
    // 3 * 256 = 768 and is reached with 903. The first slice then runs up to it and is 768 long.
    EXPECT_TRUE (table[1].startsWith ("01     0      768     900")) << table[1];
    EXPECT_TRUE (table[2].startsWith ("02     768    ")) << table[2];
    EXPECT_TRUE (table[2].contains ("903")) << table[2];
    // IN TAKE counts as --slices at: does, from the input's start: the times to give again.
    EXPECT_TRUE (table[1].endsWith ("0.000 s    0.100 s")) << table[1];
    // 768 / 8287.14 is 0.093 s from START, or 0.193 s from the input's start: the moved time, not
    // the 0.2 s asked for.
    EXPECT_TRUE (table[2].endsWith ("0.093 s    0.193 s")) << table[2];

    // A time outside the kept take is a usage error that names it; nothing is written.
    folder().getChildFile ("late.raw").deleteFile();
    EXPECT_EQ (run ({ "--format", "raw", "--trim", "0.1:0.5", "--slices", "at:0.2,0.7", "--output", folder().getChildFile ("late.raw").getFullPathName(), input.getFullPathName() }, out, err), 2);
    EXPECT_NE (err.find ("--slices: 0.7 s lies outside the kept take"), std::string::npos) << err;
    EXPECT_FALSE (folder().getChildFile ("late.raw").exists());
    EXPECT_FALSE (folder().getChildFile ("late_01.raw").exists());

    // With the output there already, the time outside is still what is said first.
    ASSERT_TRUE (folder().getChildFile ("late.raw").replaceWithText ("mine"));
    // Without --force the existing file alone would give status 1, so 2 shows that the slice times
    // are checked before the output is.
    EXPECT_EQ (run ({ "--format", "raw", "--trim", "0.1:0.5", "--slices", "at:0.2,0.7", "--output", folder().getChildFile ("late.raw").getFullPathName(), input.getFullPathName() }, out, err), 2);
    EXPECT_NE (err.find ("--slices: 0.7 s lies outside the kept take"), std::string::npos) << err;
    EXPECT_EQ (folder().getChildFile ("late.raw").loadFileAsString(), "mine");
}

// --format mod writes NAME.mod and nothing beside it; what a module cannot hold is a
// usage error that says why, and nothing is written.
TEST (VexelSample, AModuleIsOneFileAndWhatItCannotHoldIsSaid)
{
    const auto input = writeWav ("drums.wav", 44100, 1, 44100, [] (int, long frame) { return busy (0, frame, 44100.0); });
    const auto output = folder().getChildFile ("drums.mod");
    output.deleteFile();
    std::string out, err;

    EXPECT_EQ (run ({ "--format", "mod", "--slices", "32", input.getFullPathName() }, out, err), 2);
    EXPECT_NE (err.find ("--format mod: 32 slices, more than the 31 samples a module holds (with 9XX GRID they play from one)"), std::string::npos) << err;
    EXPECT_FALSE (output.exists());

    // The same 32 slices are accepted on the grid, because they then share one sample and are
    // reached by offset instead of taking a sample each.
    ASSERT_EQ (run ({ "--format", "mod", "--slices", "32", "--9xx-grid", input.getFullPathName() }, out, err), 0) << err;
    EXPECT_NE (out.find ("drums.mod: C2, 8287 Hz"), std::string::npos) << out;
    juce::MemoryBlock module;
    ASSERT_TRUE (output.loadFileAsData (module));
    // The signature follows the 20-byte title, 31 sample headers of 30 bytes, two bytes of length
    // and restart, and 128 order bytes: 20 + 930 + 2 + 128 = 1080.
    EXPECT_EQ (juce::String (static_cast<const char*> (module.getData()) + 1080, 4), "M.K.");
    EXPECT_FALSE (folder().getChildFile ("drums_01.iff").exists());
    EXPECT_FALSE (folder().getChildFile ("drums_slices.txt").exists());
}

TEST (VexelSample, PitchSaysTheNoteAndFinetuneAndWritesNothing)
{
    const auto tone = writeWav ("tone452.wav", 44100, 1, 44100, [] (int, long i) { return 0.6f * (float) std::sin (2.0 * juce::MathConstants<double>::pi * 452.0 * i / 44100.0); });
    // The cosine's phase grows with the square of i, so the signal never settles into a period
    // that could be taken for a pitch.
    const auto noise = writeWav ("hiss.wav", 44100, 1, 44100, [] (int, long i) { return 0.5f * (float) std::sin (i * 12.9898) * (float) std::cos (i * 78.233 * i); });
    folder().getChildFile ("tone452.iff").deleteFile();
    std::string out, err;

    ASSERT_EQ (run ({ "--note", "A2", "--pitch", tone.getFullPathName(), noise.getFullPathName() }, out, err), 0) << err;
    // 452 Hz is 1200 * log2 (452 / 440) = 46.6 cents above A2. A finetune step is an eighth of a
    // semitone, 12.5 cents, so -4 takes off 50 and leaves -3.4. The whole text is compared, so
    // nothing else may be printed; a take without a pitch is an answer here, not a failure.
    EXPECT_EQ (out, "tone452.wav: PITCH A2 +47 CT (452.00 Hz): A-2 PLAYS A2 +47 CT: FINETUNE -4 (-3.4 CT LEFT)\nhiss.wav: NO PITCH\n");
    EXPECT_FALSE (folder().getChildFile ("tone452.iff").exists());

    // RETUNE says what it changed.
    ASSERT_EQ (run ({ "--note", "A2", "--retune", "--force", tone.getFullPathName() }, out, err), 0) << err;
    // The file keeps A2's rate of 13964 Hz, so the pitch is lowered by stretching the take: 13964
    // * 452 / 440 = 14345 values.
    EXPECT_NE (out.find ("\n  retuned from 452.00 Hz (A2 +47 CT) to A2 (440.00 Hz): 13964 -> 14345 values\n"), std::string::npos) << out;
    folder().getChildFile ("tone452.iff").deleteFile();

    // RETUNE of a take with no pitch fails for that input; nothing is written.
    EXPECT_EQ (run ({ "--retune", noise.getFullPathName() }, out, err), 1);
    EXPECT_NE (err.find ("--retune: the take has no pitch to retune"), std::string::npos) << err;
    EXPECT_FALSE (folder().getChildFile ("hiss.iff").exists());
}
