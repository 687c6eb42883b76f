/*
 * Runs the registered benchmarks and prints the usual table, then a summary with a goal beside
 * each figure. The reporter stores each counter as its runs come in; once all are done it looks
 * them up by name, derives ratios from them and prints the lines it has figures for. Goals are
 * text to read: they are not compared with the figures and do not affect the exit code.
 */
#include <benchmark/benchmark.h>
#include <juce_events/juce_events.h>

#include <cstdio>
#include <map>
#include <string>

namespace
{
// The console table, then a short summary of the figures a user cares about, each beside
// the goal it is held to.
class SummaryReporter final : public benchmark::ConsoleReporter
{
public:
    SummaryReporter() : ConsoleReporter (OO_Tabular) {}

    void ReportRuns (const std::vector<Run>& reports) override
    {
        ConsoleReporter::ReportRuns (reports);

        // The key is the full benchmark name, a space and the counter's name, such as
        // "processBlockBenchmark/Idle/64 x_realtime". If a key comes again, the later value
        // replaces the earlier one.
        for (const auto& run : reports)
            for (const auto& [name, counter] : run.counters)
                figures[run.benchmark_name() + " " + name] = counter.value;
    }

    // Derived ratios go into the same map as the measured figures, so each must be computed before
    // the line that prints it.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        bool header = false;
        // Prints nothing for a missing key, so a filtered run gives a shorter summary, and the
        // heading appears only with the first line found. The keys must match the registered names
        // exactly, including parts such as "/iterations:5"; otherwise the line drops out without a
        // message.
        const auto line = [&] (const std::string& label, const std::string& key, const char* format, const char* goal) {
            const auto found = figures.find (key);
            if (found == figures.end())
                return;
            if (! header)
                out << "\nSummary (goal beside each figure):\n";
            header = true;
            char text[160];
            // The format must take exactly one double. It needs %% for a percent sign, while the
            // goal is written out as it stands.
            std::snprintf (text, sizeof (text), format, found->second);
            char padded[64];
            // Pads short labels to 50 characters so the figures line up; a label over 63
            // characters is cut to fit the buffer.
            std::snprintf (padded, sizeof (padded), "%-50s", label.c_str());
            out << "  " << padded << text << "   goal " << goal << "\n";
        };

        for (const auto* mode : { "Idle", "Monitoring", "Recording", "Playback" })
            line (std::string ("processBlock ") + mode + ", 64-sample blocks:",
                  std::string ("processBlockBenchmark/") + mode + "/64 x_realtime",
                  "%8.0f x real time",
                  ">= 4000 x");

        // Costs as multiples of the floor's and of monitoring's, all from this run, so that
        // they hold on a busy machine where the times-real-time figures do not.
        const auto costOf = [&] (const std::string& mode) { return "processBlockBenchmark/" + mode + "/64 x_realtime"; };
        // The inputs are speeds, so the division is turned round to give a cost: a floor of 50,000
        // x against a measured 10,000 x is a cost of 5. If either figure is missing, or the
        // measured one is 0, no ratio is stored and its line is left out.
        const auto cost = [&] (const std::string& key, const std::string& of, const std::string& against) {
            const auto measured = figures.find (of);
            const auto base = figures.find (against);
            if (measured != figures.end() && base != figures.end() && measured->second > 0.0)
                figures[key] = base->second / measured->second;
        };

        for (const auto* mode : { "Idle", "Monitoring", "Recording", "Playback" })
        {
            cost (std::string ("floor ") + mode, costOf (mode), "floor/copyWithGain/64 x_realtime");
            line (std::string ("processBlock ") + mode + ", cost against the floor:", std::string ("floor ") + mode, "%8.2f x", "<= 10 x");
        }

        cost ("recording against monitoring", costOf ("Recording"), costOf ("Monitoring"));
        line ("recording's cost against monitoring's:", "recording against monitoring", "%8.2f x", "<= 1.15 x");
        cost ("playback against monitoring", costOf ("Playback"), costOf ("Monitoring"));
        line ("playback's cost against monitoring's:", "playback against monitoring", "%8.2f x", "<= 1.25 x");

        // Speed with HEAR on against off: the inverse of the cost ratio.
        cost ("monitoring heard", costOf ("Monitoring"), costOf ("MonitoringHeard"));
        line ("monitoring's speed with HEAR on against off:", "monitoring heard", "%8.2f", ">= 0.6");
        cost ("playback heard", costOf ("Playback"), costOf ("PlaybackHeard"));
        line ("playback's speed with HEAR on against off:", "playback heard", "%8.2f", ">= 0.6");
        cost ("four voices against monitoring", costOf ("FourVoicesHeard"), costOf ("Monitoring"));
        line ("four voices looping at B3, HEAR on, against monitoring:", "four voices against monitoring", "%8.2f x", "<= 3 x");
        cost ("four voices against monitoring heard", costOf ("FourVoicesHeard"), costOf ("MonitoringHeard"));
        line ("the same against monitoring with HEAR on:", "four voices against monitoring heard", "%8.2f x", "none (like for like)");

        // Unlike the speeds above, these percentages grow with the cost, so the second is divided
        // by the first directly: 2 % at 1x and 3 % at X2 give 1.5.
        const auto ratio = [&] (const std::string& key, const std::string& of, const std::string& to) {
            const auto single = figures.find (of);
            const auto doubled = figures.find (to);
            if (single != figures.end() && doubled != figures.end() && single->second > 0.0)
                figures[key] = doubled->second / single->second;
        };

        line ("editor tick at 1x:", "editorTick/scale:1 tick_percent", "%8.2f %% of 25 ms", "< 4 %");
        line ("editor tick at X2:", "editorTick/scale:2 tick_percent", "%8.2f %% of 25 ms", "see the ratio");
        ratio ("x2 ratio", "editorTick/scale:1 tick_percent", "editorTick/scale:2 tick_percent");
        line ("X2 tick against the 1x tick:", "x2 ratio", "%8.2f x", "<= 1.5 x");

        line ("whole window painted at 1x:", "editorWholeWindow/scale:1 tick_percent", "%8.2f %% of 25 ms", "none (opening, X2, uncovering)");
        line ("whole window painted at X2:", "editorWholeWindow/scale:2 tick_percent", "%8.2f %% of 25 ms", "none");
        ratio ("x2 whole ratio", "editorWholeWindow/scale:1 tick_percent", "editorWholeWindow/scale:2 tick_percent");
        line ("X2 whole window against 1x:", "x2 whole ratio", "%8.2f x", "none");

        line ("hits found in the longest take (960,000 values):", "findHits/960000 ms", "%8.1f ms", "< 100 ms");
        line ("pitch of the longest take:", "findPitch/960000 ms", "%8.1f ms", "< 100 ms");
        line ("RETUNE of the longest take:", "retune/960000/iterations:5 ms", "%8.1f ms", "< 300 ms");

        // The growth is a counter of its own from the benchmark, not a difference worked out here.
        line ("soak: resident memory after the first cycle:", "soak/cycles:2000/iterations:1 rss_first_MB", "%8.1f MB", "none");
        line ("soak: ... after 100, the undo history full:", "soak/cycles:2000/iterations:1 rss_settled_MB", "%8.1f MB", "none");
        line ("soak: resident memory after 2000 cycles:", "soak/cycles:2000/iterations:1 rss_last_MB", "%8.1f MB", "flat");
        line ("soak: growth from 100 to 2000 cycles:", "soak/cycles:2000/iterations:1 rss_growth_MB", "%8.1f MB", "about 0");
    }

private:
    std::map<std::string, double> figures;
};
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that JUCE's message manager exists before a benchmark runs and is taken
    // down only when main returns.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);

    // Initialize has already removed the flags it knows, so whatever is left is a mistyped or
    // unknown one, and the program stops before measuring.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
