// undulor-host as a user runs it: its renders, state files and snapshot, and its errors.

#include "HostTestSupport.h"
#include "common/DemoSignal.h"
#include "host/AudioFiles.h"
#include "host/ParameterSettings.h"
#include "host/Render.h"
#include "host/SimulatedTransport.h"
#include "plugin/PluginProcessor.h"

#include <gtest/gtest.h>

namespace
{
using namespace undulor;
using hosttest::runHostTool;

// Decodes the whole file into a float buffer sized from the reader's own channel count and length,
// and hands the file's rate back through `sampleRate`. The tests check the tool's exit code before
// they read its output with this.
juce::AudioBuffer<float> readAudio (const juce::File& file, double& sampleRate)
{
    auto reader = host::openAudioFile (file);
    juce::AudioBuffer<float> audio ((int) reader->numChannels, (int) reader->lengthInSamples);
    reader->read (&audio, 0, audio.getNumSamples(), 0, true, true);
    sampleRate = reader->sampleRate;
    return audio;
}

// Largest difference between a's samples from `offsetA` and b's from 0, over `length` samples.
float largestDifference (const juce::AudioBuffer<float>& a, int offsetA, const juce::AudioBuffer<float>& b, int length)
{
    // The channel count comes from `a` alone, so `b` needs at least as many channels. `a` must
    // hold `offsetA + length` samples and `b` `length`; no index is checked here.
    float largest = 0.0f;
    for (int channel = 0; channel < a.getNumChannels(); ++channel)
        for (int i = 0; i < length; ++i)
            largest = juce::jmax (largest, std::abs (a.getSample (channel, offsetA + i) - b.getSample (channel, i)));
    return largest;
}

// GoogleTest builds a new fixture for each test, so no test sees the files of another.
class HostTool : public ::testing::Test
{
protected:
    hosttest::TemporaryFolder temporary;
    // A reference into `temporary`, which therefore has to stay declared above it.
    const juce::File& folder = temporary.folder;
    const juce::String bundle = hosttest::builtBundle().getFullPathName();

    juce::String path (const char* name) const
    {
        return folder.getChildFile (name).getFullPathName();
    }
};
} // namespace

// Renders one second of the demo with the tool, then runs the same signal, settings, tempo and
// block size through a processor in this process, and compares the two sample by sample.
TEST_F (HostTool, RenderWritesWhatTheProcessorMakesOfTheDemo)
{
    // Neither an input nor a sample rate is given, so the checks below also pin the tool's
    // defaults: the demo signal, 48 kHz, stereo. "Pitch Depth" here and `pitchDepth` in the tests
    // below mean the same parameter, so both spellings have to work.
    const auto run =
        runHostTool ({ "render", "--plugin", bundle, "--output", path ("out.wav"), "--bits", "32", "--seconds", "1",
                       "--bpm", "100", "--block-size", "300", "target=Pitch", "Pitch Depth=80", "pitchSync=Sync" });
    ASSERT_EQ (run.exitCode, 0) << run.output;
    EXPECT_TRUE (run.output.contains ("latency    768 samples")) << run.output;

    double sampleRate = 0.0;
    const auto rendered = readAudio (folder.getChildFile ("out.wav"), sampleRate);
    EXPECT_EQ (sampleRate, 48000.0);
    ASSERT_EQ (rendered.getNumChannels(), 2);
    ASSERT_EQ (rendered.getNumSamples(), 48000);

    // The same through the processor compiled into this test.
    UndulorProcessor reference;
    for (const auto* setting : { "target=Pitch", "Pitch Depth=80", "pitchSync=Sync" })
        host::applySetting (reference, setting);
    // The tempo has to match the `--bpm 100` of the run: with pitchSync set to Sync, another tempo
    // would give other samples.
    host::SimulatedTransport transport ({ 100.0, true, 0.0 }, 48000.0);
    reference.setPlayHead (&transport);
    reference.prepareToPlay (48000.0, 300);

    auto expected = demo::makeSignal (48000.0, 2, 1.0);
    juce::MidiBuffer midi;
    // `expected` starts as the dry demo and ends as the processed signal. Blocks of 300 match the
    // run's `--block-size`; 48000 samples make 160 full blocks, and the `jmin` matters only for a
    // length that 300 does not divide.
    for (int position = 0; position < expected.getNumSamples(); position += 300)
    {
        const int numSamples = juce::jmin (300, expected.getNumSamples() - position);
        // This buffer owns no samples: it points into `expected` at `position`, so `processBlock`
        // writes its result straight back there.
        juce::AudioBuffer<float> block (expected.getArrayOfWritePointers(), 2, position, numSamples);
        reference.processBlock (block, midi);
        // Moved on only after the block is processed, so that each block sees the transport at its
        // own first sample.
        transport.advance (numSamples);
    }
    // `transport` is declared after `reference` and so is destroyed first; the processor must not
    // keep a pointer to it.
    reference.setPlayHead (nullptr);

    // The tolerance is far below one 16-bit step (about 3.1e-5), which is why the run asks for
    // `--bits 32`.
    EXPECT_LE (largestDifference (rendered, 0, expected, 48000), 1.0e-6f);
}

// Renders one input file twice with the same settings, with and without `--compensate-latency`,
// and checks that the second is the first moved earlier by the latency.
TEST_F (HostTool, CompensatedRenderIsTheRenderAdvancedByTheLatency)
{
    const auto input = hosttest::testInput (48000.0, 2, 20000);
    {
        // The inner scope destroys the writer before the tool opens the file.
        host::AudioFileOutput file (folder.getChildFile ("in.wav"), 48000.0, 2, 32);
        file.write (input, 0, input.getNumSamples());
        file.commit();
    }

    for (const auto* name : { "plain.wav", "compensated.wav" })
    {
        juce::StringArray arguments { "render",   "--plugin",  bundle,   "--input", path ("in.wav"),
                                      "--output", path (name), "--bits", "32",      "target=Pitch" };
        if (juce::String (name) == "compensated.wav")
            arguments.add ("--compensate-latency");

        const auto run = runHostTool (arguments);
        ASSERT_EQ (run.exitCode, 0) << run.output;
    }

    double sampleRate = 0.0;
    const auto plain = readAudio (folder.getChildFile ("plain.wav"), sampleRate);
    const auto compensated = readAudio (folder.getChildFile ("compensated.wav"), sampleRate);
    // Both renders keep the input's 20000 samples: compensating must not shorten the file by the
    // latency.
    ASSERT_EQ (plain.getNumSamples(), input.getNumSamples());
    ASSERT_EQ (compensated.getNumSamples(), input.getNumSamples());

    constexpr int latency = 768; // the Pitch centre delay at 48 kHz
    // Sample 768 + i of the plain render is held against sample i of the compensated one, for i
    // below 20000 - 768 = 19232. The last 768 compensated samples have no counterpart in the plain
    // file and are not compared.
    EXPECT_LE (largestDifference (plain, latency, compensated, input.getNumSamples() - latency), 1.0e-6f);
}

TEST_F (HostTool, StateSavedByOneRunLoadsInAnother)
{
    const auto save =
        runHostTool ({ "state", "save", path ("preset.state"), "--plugin", bundle, "target=Pan", "panDepth=30" });
    ASSERT_EQ (save.exitCode, 0) << save.output;

    const auto load = runHostTool ({ "state", "load", path ("preset.state"), "--plugin", bundle });
    ASSERT_EQ (load.exitCode, 0) << load.output;

    // The table's columns are set apart by two spaces or more: #, VST3 ID, ID, name, default, value, range.
    const auto columnsOf = [&] (const char* id)
    {
        juce::StringArray lines;
        lines.addLines (load.output);
        for (const auto& line : lines)
        {
            // Only double spaces become separators, so a cell with a single space, such as "30 %",
            // stays whole. Wider gaps leave empty tokens or a stray space: three spaces turn into
            // a tab and a space. The trimming and the removal below clear both away.
            auto columns = juce::StringArray::fromTokens (line.replace ("  ", "\t"), "\t", "");
            columns.trim();
            columns.removeEmptyStrings();
            // Requiring exactly seven cells passes over headings and messages that are not rows of
            // the table.
            if (columns.size() == 7 && columns[2] == id)
                return columns;
        }
        // With no matching row, indexing this empty array gives an empty string, so the
        // expectations below fail with the tool's output instead of reading out of range.
        return juce::StringArray();
    };

    EXPECT_EQ (columnsOf ("panDepth")[5], "30 %") << load.output;
    EXPECT_EQ (columnsOf ("target")[5], "Pan") << load.output;
    // The saving run never set `pitchDepth`, so this checks that a parameter left alone comes
    // through at 50 %.
    EXPECT_EQ (columnsOf ("pitchDepth")[5], "50 %") << load.output;
}

TEST_F (HostTool, SnapshotPaintsTheEditorAtTheScale)
{
    const auto run = runHostTool (
        { "snapshot", "--output", path ("editor.png"), "--scale", "1.5", "--mode", "Pitch", "--seconds", "0.2" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    // This editor is made only to learn the size it opens at, so that the picture is checked
    // against the real layout and not a fixed number.
    UndulorProcessor processor;
    std::unique_ptr<juce::AudioProcessorEditor> editor (processor.createEditorIfNeeded());
    ASSERT_NE (editor, nullptr);
    const auto initial = editor->getBounds();
    // The processor has to forget its active editor before the editor is deleted, so this comes
    // before the `reset`.
    processor.editorBeingDeleted (editor.get());
    editor.reset();

    const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("editor.png"));
    ASSERT_TRUE (image.isValid());
    // For an editor that opens at 680 by 460, the size expected at scale 1 in the next test, the
    // picture must be 1020 by 690.
    EXPECT_EQ (image.getWidth(), juce::roundToInt (initial.getWidth() * 1.5));
    EXPECT_EQ (image.getHeight(), juce::roundToInt (initial.getHeight() * 1.5));
}

TEST_F (HostTool, SnapshotOfEveryModeAndScale)
{
    // One run has to write twelve pictures, four modes at three scales. Zero seconds is accepted
    // here, though `render` refuses anything under 0.1.
    const auto run = runHostTool ({ "snapshot", "--all", path ("pictures"), "--seconds", "0", "pitchDepth=80" });
    ASSERT_EQ (run.exitCode, 0) << run.output;

    for (const auto* mode : { "volume", "phase", "pitch", "pan" })
    {
        for (const auto& [scale, width, height] :
             { std::tuple { "0.75", 510, 345 }, std::tuple { "1", 680, 460 }, std::tuple { "2", 1360, 920 } })
        {
            const auto name = juce::String ("editor-") + mode + "@" + scale + "x.png";
            const auto image = juce::ImageFileFormat::loadFrom (folder.getChildFile ("pictures").getChildFile (name));
            ASSERT_TRUE (image.isValid()) << name << "\n" << run.output;
            EXPECT_EQ (image.getWidth(), width) << name;
            EXPECT_EQ (image.getHeight(), height) << name;
        }
    }

    // `--all` chooses the scales itself, so naming one as well must be refused with a hint.
    const auto mixed = runHostTool ({ "snapshot", "--all", path ("pictures"), "--scale", "2" });
    EXPECT_NE (mixed.exitCode, 0);
    EXPECT_TRUE (mixed.output.contains ("leave out --scale")) << mixed.output;
}

// Each failure: a non-zero exit, one line of ours naming the problem, no output file left behind.
TEST_F (HostTool, FailuresSayWhatIsWrongAndLeaveNoOutput)
{
#if JUCE_WINDOWS
    const auto broken = folder.getChildFile ("Broken.vst3/Contents/x86_64-win/Broken.vst3");
#else
    const auto broken = folder.getChildFile ("Broken.vst3/Contents/x86_64-linux/Broken.so");
#endif
    ASSERT_TRUE (broken.getParentDirectory().createDirectory());
    // The file sits where the bundle's library belongs, so the bundle is found and the failure
    // comes from loading it.
    ASSERT_TRUE (broken.replaceWithText ("not a library"));
    ASSERT_TRUE (folder.getChildFile ("noise.wav").replaceWithText ("RIFF? no, just text"));
    ASSERT_TRUE (folder.getChildFile ("notes.state").replaceWithText ("<VST3PluginState/>"));

    struct Case
    {
        const char* problem;
        juce::StringArray arguments;
        juce::String message;
    };

    const auto out = path ("out.wav");
    const Case cases[] = {
        { "missing bundle", { "render", "--plugin", path ("Missing.vst3"), "--output", out }, "no VST3 bundle at" },
        { "broken bundle",
          { "render", "--plugin", path ("Broken.vst3"), "--output", out },
          "cannot load " + broken.getFullPathName() },
        { "unknown parameter",
          { "render", "--plugin", bundle, "--output", out, "--seconds", "0.2", "wobble=3" },
          "unknown parameter 'wobble'" },
        { "unreadable input",
          { "render", "--plugin", bundle, "--input", path ("noise.wav"), "--output", out },
          "cannot read " + path ("noise.wav") + ": not a WAV" },
        { "rejected value",
          { "render", "--plugin", bundle, "--output", out, "--seconds", "0.2", "target=Sideways" },
          "Target does not take 'Sideways'" },
        { "state that is no state",
          { "state", "load", path ("notes.state"), "--plugin", bundle },
          "is not a saved plug-in state" },
    };

    // Counted after the broken inputs are written, so that anything extra later came from a run.
    // Only the top level of the folder is looked at.
    const auto filesBefore = folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*");

    for (const auto& c : cases)
    {
        SCOPED_TRACE (c.problem);
        const auto run = runHostTool (c.arguments);

        juce::StringArray lines, ours;
        lines.addLines (run.output);
        for (const auto& line : lines)
            if (line.startsWith ("undulor-host:"))
                ours.add (line);

        EXPECT_NE (run.exitCode, 0);
        // Other lines in the output are ignored, but exactly one may carry the tool's prefix. This
        // is an ASSERT because `ours[0]` is read next.
        ASSERT_EQ (ours.size(), 1) << run.output;
        EXPECT_TRUE (ours[0].contains (c.message)) << ours[0];
        EXPECT_FALSE (juce::File (out).exists());
        // Catches leftovers under any other name in the folder, which the check on `out.wav` would
        // miss.
        EXPECT_EQ (folder.findChildFiles (juce::File::findFilesAndDirectories, false, "*").size(), filesBefore.size())
            << "a file was left behind";
    }
}

// A number outside what the tool takes is refused as an unknown --bits is: one line of ours naming
// the option, the range and the text, exit status 2, and no output file.
TEST_F (HostTool, NumbersOutsideWhatTheToolTakesAreRefused)
{
    struct Case
    {
        juce::StringArray arguments;
        juce::String message;
    };

    const auto out = path ("out.wav");
    // Several values lie just past a limit, such as 8193, 7999 and 1000. "2.5" is within 1 to 8192
    // and must be refused for not being whole, with a message of its own.
    const Case cases[] = {
        { { "render", "--sample-rate", "0" }, "--sample-rate takes 8000 to 384000, not '0'" },
        { { "render", "--sample-rate", "10000000" }, "--sample-rate takes 8000 to 384000, not '10000000'" },
        { { "render", "--seconds", "-5" }, "--seconds takes 0.1 to 3600, not '-5'" },
        { { "render", "--seconds", "0.05" }, "--seconds takes 0.1 to 3600, not '0.05'" },
        { { "render", "--block-size", "0" }, "--block-size takes 1 to 8192, not '0'" },
        { { "render", "--block-size", "8193" }, "--block-size takes 1 to 8192, not '8193'" },
        { { "render", "--block-size", "2.5" }, "--block-size takes a whole number, not '2.5'" },
        { { "render", "--bpm", "-10" }, "--bpm takes 1 to 999, not '-10'" },
        { { "render", "--bpm", "1000" }, "--bpm takes 1 to 999, not '1000'" },
        { { "render", "--start-beat", "-1" }, "--start-beat takes 0 to 1000000000, not '-1'" },
        { { "render", "--bpm", "fast" }, "--bpm takes a number, not 'fast'" },
        { { "render", "--bits", "7" }, "--bits takes 16, 24 or 32, not '7'" },
        { { "demo", "--seconds", "0" }, "--seconds takes 0.1 to 3600, not '0'" },
        { { "demo", "--sample-rate", "7999" }, "--sample-rate takes 8000 to 384000, not '7999'" },
        { { "info", "--sample-rate", "400000" }, "--sample-rate takes 8000 to 384000, not '400000'" },
    };

    for (const auto& c : cases)
    {
        auto arguments = c.arguments;
        // Completes each command line so that the number is its only fault: `info` gets no
        // `--output`, `demo` no `--plugin`, and `render` gets both.
        if (arguments[0] != "info")
            arguments.addArray ({ "--output", out });
        if (arguments[0] != "demo")
            arguments.addArray ({ "--plugin", bundle });
        SCOPED_TRACE (arguments.joinIntoString (" ").toStdString());

        const auto run = runHostTool (arguments);

        juce::StringArray lines, ours;
        lines.addLines (run.output);
        for (const auto& line : lines)
            if (line.startsWith ("undulor-host:"))
                ours.add (line);

        EXPECT_EQ (run.exitCode, 2);
        // Compares the whole list, so a second prefixed line or any difference in wording fails,
        // where the test above only looks for part of the message.
        EXPECT_EQ (ours, juce::StringArray ("undulor-host: " + c.message)) << run.output;
        EXPECT_FALSE (juce::File (out).exists());
    }
}
