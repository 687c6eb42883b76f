// Loops between programs: the input file's own loop taken by a drop and by vexel-sample,
// the crossfade and the 8-bit WAV with its smpl chunk, the window and the command line
// giving the same bytes.

#include "EditorTestFixture.h"
#include "SideBySideHelpers.h"
#include "TestAudioFiles.h"

#include "Files/SampleFileWriters.h"

namespace
{
using side_by_side::bytesOf;
using side_by_side::runCli;
using Format = VexelSamplerAudioProcessorEditor::ExportFormat;

juce::File loopsFolder (const char* side = "")
{
    auto dir = juce::File::getSpecialLocation (juce::File::userHomeDirectory).getChildFile ("loops").getChildFile (side);
    dir.createDirectory();
    return dir;
}

uint32_t little32 (const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t) bytes[at] | (uint32_t) bytes[at + 1] << 8 | (uint32_t) bytes[at + 2] << 16 | (uint32_t) bytes[at + 3] << 24;
}

uint32_t big32 (const std::vector<uint8_t>& bytes, size_t at)
{
    return (uint32_t) bytes[at] << 24 | (uint32_t) bytes[at + 1] << 16 | (uint32_t) bytes[at + 2] << 8 | (uint32_t) bytes[at + 3];
}

float tone (int, long i)
{
    return 0.5f * (float) std::sin ((double) i * 0.0627);
}
} // namespace

// The input holds 0.1 for its first quarter second and -0.2 for the next: 13 and -25
// once quantised, values 0..2070 and 2071..4142 at C2 on PAL over 44.1 kHz.
// --trim 0.1:0.5 keeps values 829 to 4143 (3314, even); --loop 0.25 is value 2072,
// 1243 into the part: odd, so the loop starts 1242 in, on value 2071. The crossfade of
// 10 ms (83 values) blends the k-th value from the end (-25) with the value k before the
// loop start (13), so (-25 (k - 1) + 13 (84 - k)) / 83 = (1117 - 38 k) / 83, ties to even.
TEST_F (EditorTest, TheWindowAndTheCommandLineWriteTheSameWavWorkedOutByHand)
{
    const auto input = side_by_side::writePad (loopsFolder());

    std::vector<int8_t> body (3314);
    for (size_t j = 0; j < body.size(); ++j)
        body[j] = (int8_t) (j < 2071 - 829 ? 13 : -25);
    for (int k = 1; k <= 83; ++k)
        body[(size_t) (3314 - k)] = (int8_t) std::nearbyint ((1117.0 - 38.0 * k) / 83.0);

    std::vector<uint8_t> expected;
    const auto text = [&] (const char* id) { expected.insert (expected.end(), id, id + 4); };
    const auto put32 = [&] (uint32_t v) {
        for (int b = 0; b < 4; ++b)
            expected.push_back ((uint8_t) (v >> (8 * b)));
    };
    const auto put16 = [&] (uint16_t v) {
        expected.push_back ((uint8_t) v);
        expected.push_back ((uint8_t) (v >> 8));
    };
    text ("RIFF");
    put32 (12 + 24 + 68 + 8 + 3314 - 8);
    text ("WAVE");
    text ("fmt ");
    put32 (16);
    put16 (1); // PCM
    put16 (1); // mono
    put32 (8287);
    put32 (8287); // bytes a second
    put16 (1);
    put16 (8);
    text ("smpl");
    put32 (60);
    for (const uint32_t field : { 0u, 0u, 1000000000u / 8287u, 60u, 0u, 0u, 0u, 1u, 0u })
        put32 (field); // ..., the period in ns, C2 as MIDI 60, ..., one loop
    for (const uint32_t field : { 0u, 0u, 1242u, 3313u, 0u, 0u })
        put32 (field); // forward, from the loop start to the last value
    text ("data");
    put32 (3314);
    for (const auto v : body)
        expected.push_back ((uint8_t) (v + 128));

    auto& e = openAndTick();
    e.filesDropped ({ input.getFullPathName() }, 0, 0);
    ASSERT_EQ (processor->getTake().sample.size(), 8287u);
    e.setToolsOpen (true);
    testing_helpers::changeMarkers (*processor, [] (Take& t) {
        t.playStart = 829;
        t.end = 4144;
        t.loopStart = 2072;
        t.loopOn = true;
    });
    e.sampleView.toolsStrip.crossfadeButton.onClick(); // over the 10 ms of the fade length
    EXPECT_EQ (e.status.text(), "X-FADE 10 MS");
    const auto windowFile = loopsFolder ("window").getChildFile ("pad.wav");
    e.saves.completeExport (Format::wav, windowFile);
    EXPECT_EQ (bytesOf (windowFile), expected) << e.status.text();

    const auto cliFile = loopsFolder ("cli").getChildFile ("pad.wav");
    std::string errors;
    ASSERT_EQ (runCli ({ "--format", "wav", "--trim", "0.1:0.5", "--loop", "0.25", "--loop-crossfade", "10" }, cliFile, input, errors), 0) << errors;
    EXPECT_EQ (bytesOf (cliFile), expected);

    // Undone like any edit: the take is the sampled one again.
    e.sampleView.toolsStrip.undoButton.onClick();
    EXPECT_EQ (processor->getTake().sample[(size_t) 4142], -25);
    EXPECT_EQ (processor->getTake().sample[(size_t) 4141], -25);
}

// A WAV's smpl loop and an AIFF's sustain loop over frames 11025..33075 (0.25 to 0.75 s)
// become the take's loop: values 2071.8 and 6215.4 at 8287.1 Hz, rounded to the even 2072
// and 6216. A drop and vexel-sample then write the same IFF and WAV, the loop in place.
TEST_F (EditorTest, AFilesOwnLoopBecomesTheTakesLoopInTheWindowAndOnTheCommandLine)
{
    const auto wav = test_audio::addSmplLoop (test_audio::writeWav (loopsFolder().getChildFile ("smpl.wav"), 44100, 1, 44100, tone), 11025, 33075);
    const auto aiff = test_audio::writeAiffWithLoop (loopsFolder().getChildFile ("inst.aiff"), 44100, tone, 11025, 33075);

    for (const auto& input : { wav, aiff })
    {
        SCOPED_TRACE (input.getFileName().toStdString());
        auto& e = openAndTick();
        e.filesDropped ({ input.getFullPathName() }, 0, 0);
        const auto& take = processor->getTake();
        ASSERT_EQ (take.sample.size(), 8287u);
        EXPECT_TRUE (take.loopOn);
        EXPECT_EQ (take.loopStart, 2072);
        EXPECT_EQ (take.end, 6216);
        EXPECT_TRUE (processor->getTools().open.load());
        EXPECT_EQ (e.status.text(), "LOOP TAKEN FROM THE FILE");

        for (const auto format : { Format::iff, Format::wav })
        {
            const auto name = "looped" + extensionOf (format);
            const auto windowFile = loopsFolder ("window").getChildFile (name);
            e.saves.completeExport (format, windowFile);
            const auto cliFile = loopsFolder ("cli").getChildFile (name);
            std::string errors;
            ASSERT_EQ (runCli ({ "--format", extensionOf (format).substring (1) }, cliFile, input, errors), 0) << errors;
            EXPECT_NE (errors.find ("6216 samples, 0.75 s, loop from 2072 (0.25 s), the input's own"), std::string::npos) << errors;

            const auto bytes = bytesOf (windowFile);
            ASSERT_EQ (bytes, bytesOf (cliFile)) << e.status.text();

            if (format == Format::iff)
            {
                EXPECT_EQ (big32 (bytes, 20), 2072u); // one-shot part
                EXPECT_EQ (big32 (bytes, 24), 4144u); // the loop
            }
            else
            {
                ASSERT_GT (bytes.size(), 104u);
                EXPECT_EQ (std::string (bytes.begin() + 36, bytes.begin() + 40), "smpl");
                EXPECT_EQ (little32 (bytes, 44 + 28), 1u);    // one loop
                EXPECT_EQ (little32 (bytes, 44 + 44), 2072u); // its start
                EXPECT_EQ (little32 (bytes, 44 + 48), 6215u); // its last value
            }
        }

        // Kept, so that the next drop's notice is the loop's, not "PREVIOUS TAKE KEPT".
        processor->markSaved();
        e.setToolsOpen (false);
    }
}

// A loop that does not survive is left out with a warning, never an error.
TEST_F (EditorTest, AFilesLoopThatDoesNotSurviveIsLeftOutWithAWarning)
{
    const auto wav = test_audio::addSmplLoop (test_audio::writeWav (loopsFolder().getChildFile ("tiny.wav"), 44100, 1, 44100, tone), 1000, 1005);
    const auto cliFile = loopsFolder ("cli").getChildFile ("tiny.iff");
    std::string errors;
    ASSERT_EQ (runCli ({}, cliFile, wav, errors), 0) << errors;
    EXPECT_NE (errors.find ("warning: " + wav.getFullPathName().toStdString() + ": the file's loop is shorter than 2 values at this note; the file has no loop"), std::string::npos) << errors;
    EXPECT_EQ (big32 (bytesOf (cliFile), 24), 0u);

    const auto looped = test_audio::addSmplLoop (test_audio::writeWav (loopsFolder().getChildFile ("late.wav"), 44100, 1, 44100, tone), 11025, 33075);
    ASSERT_EQ (runCli ({ "--trim", "0.5:" }, cliFile, looped, errors), 0) << errors;
    EXPECT_NE (errors.find ("the file's loop lies outside --trim"), std::string::npos) << errors;
    EXPECT_EQ (big32 (bytesOf (cliFile), 24), 0u);

    auto& e = openAndTick();
    e.filesDropped ({ wav.getFullPathName() }, 0, 0);
    EXPECT_FALSE (processor->getTake().loopOn);
    EXPECT_EQ (e.status.text(), "LOOP LEFT OUT: THE FILE'S LOOP IS SHORTER THAN 2 VALUES AT THIS NOTE");
}

// SNAP on: START, END and the loop start land on the nearest zero crossing; SNAP is kept
// in the state, and a state without it leaves it off.
TEST_F (EditorTest, SnapPutsTheMarkersOnZeroCrossingsAndTheStateKeepsIt)
{
    // Crossings at 3 (the 0) and 7 (-1 after 6): a take of 10 values.
    testing_helpers::setSample (*processor, { 9, 8, 6, 0, 5, 7, 6, -1, -4, -8 }, 8287.1377f);
    auto& e = openAndTick();
    e.setToolsOpen (true);
    auto& strip = e.sampleView.toolsStrip;
    strip.snapButton.onClick();
    ASSERT_TRUE (processor->getTools().snap.load());
    EXPECT_TRUE (strip.snapButton.toggled);

    e.sampleView.startSlider.setValue (0.1); // value 1: the 0 at 3 is nearest
    e.sampleView.startSlider.onValueChange();
    strip.loopSlider.setValue (0.5); // value 5: 3 and 7 as near, the lower
    strip.loopSlider.onValueChange();
    strip.endSlider.setValue (0.9); // value 9: 7
    strip.endSlider.onValueChange();
    const auto& take = processor->getTake();
    EXPECT_EQ (take.playStart, 3);
    EXPECT_EQ (take.loopStart, 3);
    EXPECT_EQ (take.end, 7);

    juce::MemoryBlock state;
    processor->getStateInformation (state);
    strip.snapButton.onClick();
    EXPECT_FALSE (processor->getTools().snap.load());
    processor->setStateInformation (state.getData(), (int) state.getSize());
    EXPECT_TRUE (processor->getTools().snap.load());

    // Off: the marker goes where it is put.
    strip.snapButton.onClick();
    e.sampleView.startSlider.setValue (0.1);
    e.sampleView.startSlider.onValueChange();
    EXPECT_EQ (processor->getTake().playStart, 1);
}

// --snap on the pad: it crosses zero at value 2070 (13, nearer to 0 than the -25 after it)
// and at 4142 (-25, nearer than the 38 after it). START 0.2 s (1657) snaps to 2070, END
// 0.45 s (3729) to 4142, the loop 0.3 s (2486) to 2070, the one crossing inside the part.
TEST (SampleCommandSnap, TrimAndLoopPointsSnapToTheNearestZeroCrossings)
{
    const auto input = side_by_side::writePad (loopsFolder());
    const auto output = loopsFolder ("cli").getChildFile ("snapped.iff");
    std::string printed;
    ASSERT_EQ (runCli ({ "--snap", "--trim", "0.2:0.45", "--loop", "0.3" }, output, input, printed), 0) << printed;
    EXPECT_NE (printed.find ("snapped.iff: C2, 8287 Hz, 2072 samples, 0.25 s, loop from 0 (0.00 s)\n"), std::string::npos) << printed;

    const auto bytes = bytesOf (output);
    ASSERT_EQ (bytes.size(), 104u + 2072u);
    EXPECT_EQ ((int8_t) bytes[104], 13);         // value 2070
    EXPECT_EQ ((int8_t) bytes[104 + 2071], -25); // value 4141
    EXPECT_EQ (big32 (bytes, 20), 0u);           // the loop from the file's first value

    ASSERT_EQ (runCli ({ "--trim", "0.2:0.45", "--loop", "0.3" }, output, input, printed), 0) << printed;
    EXPECT_NE (printed.find ("2072 samples, 0.25 s, loop from 828 (0.10 s)\n"), std::string::npos) << "without --snap: " << printed;
}
