// Writes the fuzz targets' seed corpus (tests/fuzz/corpus/<target>/): real states, take
// parts, writer inputs, argument lines and small audio files. Run once by hand when the
// formats change: fuzz_seeds <corpus folder>.

#include "../EngineTestHelpers.h"
#include "../TestAudioFiles.h"

#include "Take/TakeChunk.h"

#include <cmath>

namespace
{
// The folder is made on each call, parents included, so callers can name a target folder that does
// not exist yet. An older seed of the same name is replaced.
void write (const juce::File& folder, const juce::String& name, const void* data, size_t size)
{
    folder.createDirectory();
    folder.getChildFile (name).replaceWithData (data, size);
}

void write (const juce::File& folder, const juce::String& name, const juce::MemoryBlock& block)
{
    write (folder, name, block.getData(), block.getSize());
}

// A sine that peaks at 100, inside the int8_t range, and repeats about every 21 values: index 0
// gives 0, index 5 gives 100. It depends on the count alone, so each run gives the same values. A
// count of 0 gives an empty take.
std::vector<int8_t> someValues (int count)
{
    std::vector<int8_t> values ((size_t) count);
    for (int i = 0; i < count; ++i)
        values[(size_t) i] = (int8_t) std::lround (100.0 * std::sin (i * 0.3));
    return values;
}

// One processor is changed step by step and saved after each step, so the order matters: "fresh"
// and "oldest" must come before the first setSample.
void writeStates (const juce::File& folder)
{
    using namespace testing_helpers;
    auto p = makeProcessor();
    write (folder, "fresh", saveState (*p));

    // The oldest states: the parameters alone, no attributes and no take part.
    {
        const auto fresh = saveState (*p);
        const auto xml = juce::AudioProcessor::getXmlFromBinary (fresh.getData(), (int) fresh.getSize());
        auto oldest = std::make_unique<juce::XmlElement> (xml->getTagName());
        // Each child is copied because the new root takes ownership of what it is given, while the
        // original still belongs to xml. Only the tag name is carried over from the root, which
        // leaves its attributes out.
        for (auto* child : xml->getChildIterator())
            oldest->addChildElement (new juce::XmlElement (*child));
        juce::MemoryBlock block;
        juce::AudioProcessor::copyXmlToBinary (*oldest, block);
        write (folder, "oldest", block);
    }

    setSample (*p, someValues (300), 8287.0f);
    setPlayStart (*p, 10);
    write (folder, "take", saveState (*p));

    // The markers are kept in order inside the 300 values: START 10, loop start 120, END 250.
    changeMarkers (*p, [] (Take& t) {
        t.end = 250;
        t.loopOn = true;
        t.loopStart = 120;
        t.safeStart = true;
        t.milkyTracker = true;
    });
    p->setHear (HearModel::a500Led);
    write (folder, "take-tools", saveState (*p));

    // The largest state there is: a take as long as the record buffer.
    setSample (*p, someValues (kRecordBufferSize), 8287.0f);
    write (folder, "take-largest", saveState (*p));
}

void writeTakeParts (const juce::File& folder)
{
    // An empty take, a take of just 2 values and one with an odd count.
    for (const auto count : { 0, 2, 301 })
    {
        const auto values = someValues (count);
        TakeChunk chunk;
        chunk.setTake (values.data(), count, 12, 8287.0f, true);
        juce::MemoryBlock block;
        // START lies a third of the way in: 0, 0 and 100 for the three counts. The 2 is the zoom
        // and the last argument the saved flag.
        chunk.appendTo (block, count / 3, 2, true);
        write (folder, "take-" + juce::String (count), block);
    }
}

// The seed is fixed, so each call writes the same four files, and fuzz_writers and fuzz_module
// start from equal bytes. The generator lives across the loop, which makes the four differ from
// each other.
void writeWriterInputs (const juce::File& folder)
{
    // Bytes as the target reads them: a count, values, note, rate, START, END, loop, switches.
    juce::Random random (7);
    for (int i = 0; i < 4; ++i)
    {
        juce::MemoryBlock block;
        for (int b = 0; b < 400; ++b)
        {
            const auto byte = (uint8_t) random.nextInt (256);
            block.append (&byte, 1);
        }
        write (folder, "random-" + juce::String (i), block);
    }
}

void writeArguments (const juce::File& folder)
{
    const char* const lines[] = {
        "in.wav",
        "in.wav -o out.iff --note C-2 --pal",
        "in.wav --format raw --safe-start --loop 0.5 --trim 0.1:0.9",
        "in.wav --format wav --normalise --fade-in 10 --fade-out 20 --loop 0.25 --loop-crossfade 5 --snap",
        "in.wav --ntsc --limit octamed --gain -6 --milkytracker --hear a500-led --preview p.wav",
        "--help",
        "--list-notes",
    };

    // Files are numbered by their place in the list, line-0 to line-6. A line put in the middle
    // shifts the names of those after it.
    int n = 0;
    for (const auto* line : lines)
    {
        auto words = juce::StringArray::fromTokens (line, " ", "");
        juce::MemoryBlock block;
        for (const auto& word : words)
        {
            block.append (word.toRawUTF8(), word.getNumBytesAsUTF8());
            // The UTF-8 byte count leaves out the terminator, so this one byte more keeps a word
            // apart from the next. The last word gets it too: "--help" takes 7 bytes.
            block.append ("", 1);
        }
        write (folder, "line-" + juce::String (n++), block);
    }
}

// The audio helpers write real files, so each seed is first made in a scratch folder, then read
// back and stored behind its kind byte.
void writeAudioFiles (const juce::File& folder)
{
    // A name not yet in use, so that the recursive delete at the end removes only what was made
    // here.
    const auto scratch = juce::File::getSpecialLocation (juce::File::tempDirectory).getNonexistentChildFile ("vexel-seeds", "");
    scratch.createDirectory();
    const auto signal = [] (int channel, long frame) { return test_audio::busy (channel, frame, 22050.0); };

    // The first byte picks the extension the target gives the rest: 0 WAV, 1 AIFF, 2 FLAC.
    const auto add = [&folder] (const juce::String& name, uint8_t kind, const juce::File& file) {
        juce::MemoryBlock block (&kind, 1);
        juce::MemoryBlock bytes;
        file.loadFileAsData (bytes);
        block.append (bytes.getData(), bytes.getSize());
        write (folder, name, block);
    };

    add ("wav-mono", 0, test_audio::writeWav (scratch.getChildFile ("a.wav"), 22050, 1, 600, signal));
    // The inner call writes the WAV and the outer one adds the loop to that same file before add
    // reads it.
    add ("wav-loop", 0, test_audio::addSmplLoop (test_audio::writeWav (scratch.getChildFile ("b.wav"), 22050, 2, 600, signal), 100, 500));
    add ("aiff-loop", 1, test_audio::writeAiffWithLoop (scratch.getChildFile ("c.aif"), 600, signal, 50, 400));

    // Where the build cannot write FLAC, this seed is left out and the others are still written.
    if (test_audio::canWriteFlac())
        add ("flac", 2, test_audio::writeFlac (scratch.getChildFile ("d.flac"), 22050, 1, 600, signal));

    scratch.deleteRecursively();
}
} // namespace

int main (int argc, char** argv)
{
    if (argc != 2)
        return 2;

    // Must exist before the first processor is made and outlive the last one. writeStates destroys
    // its processor on return, well before this goes.
    juce::ScopedJuceInitialiser_GUI juce;
    // A relative argument is taken from the working directory, an absolute one as it stands.
    const juce::File corpus (juce::File::getCurrentWorkingDirectory().getChildFile (argv[1]));
    writeStates (corpus.getChildFile ("fuzz_state"));
    writeTakeParts (corpus.getChildFile ("fuzz_take"));
    writeWriterInputs (corpus.getChildFile ("fuzz_writers"));
    writeWriterInputs (corpus.getChildFile ("fuzz_module"));
    writeArguments (corpus.getChildFile ("fuzz_arguments"));
    writeAudioFiles (corpus.getChildFile ("fuzz_audio_file"));
    return 0;
}
