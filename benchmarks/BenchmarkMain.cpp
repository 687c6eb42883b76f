/*
 * Runs the registered benchmarks and ends with a summary that sets their figures beside goals.
 * While they run, the reporter collects times and counters in a map keyed by benchmark name; once
 * all are done, Finalize derives ratios, stores them in the same map and prints the lines whose
 * keys it finds. A missed goal is only printed: the exit code stays 0.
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

        for (const auto& run : reports)
        {
            // A benchmark run several times goes in as its median, under its own name
            // (without the count of repetitions).
            const auto aggregate = run.run_type == Run::RT_Aggregate;

            if (aggregate && run.aggregate_name != "median")
                continue;

            // A copy, because clearing the repetitions must not alter the report. Without this the
            // key would end in "/repeats:N" and Finalize's lookups would miss it.
            auto runName = run.run_name;
            runName.repetitions.clear();
            const auto name = aggregate ? runName.str() : run.benchmark_name();

            // Keys are the name, a space and the counter, as in "findHits/960000 ms". A later run
            // with the same key replaces the earlier figure.
            for (const auto& [counterName, counter] : run.counters)
                figures[name + " " + counterName] = counter.value;

            // CPU time per iteration in the benchmark's own time unit, so the suffix holds only
            // for benchmarks that report in nanoseconds.
            figures[name + " ns"] = run.GetAdjustedCPUTime();
        }
    }

    // Each lookup needs the exact benchmark name, arguments and iteration count included. A
    // benchmark that was filtered out, renamed or given other arguments loses its line without a
    // message.
    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        bool header = false;
        // Prints one figure with its goal as plain text, without judging it. The format must take
        // exactly one double. The heading waits for the first figure found, so a run with none of
        // them prints no summary.
        const auto line = [&] (const std::string& label, const std::string& key, const char* format, const char* goal) {
            const auto found = figures.find (key);
            if (found == figures.end())
                return;
            if (! header)
                out << "\nSummary (goal beside each figure):\n";
            header = true;
            char text[160];
            std::snprintf (text, sizeof (text), format, found->second);
            char padded[64];
            std::snprintf (padded, sizeof (padded), "%-50s", label.c_str());
            out << "  " << padded << text << "   goal " << goal << "\n";
        };

        for (const auto* mode : { "Idle", "Monitoring", "Recording", "Playback" })
            line (std::string ("processBlock ") + mode + ", 64-sample blocks:",
                  std::string ("processBlockBenchmark/") + mode + "/64 x_realtime",
                  "%8.0f x real time",
                  ">= 4000 x");

        // Costs as multiples of the floor's and of monitoring's, all from this run, so that
        // they hold on a busy machine where the times-real-time figures do not. Each goal
        // says PASS, or by how much it falls short.
        const auto costOf = [&] (const std::string& mode) { return "processBlockBenchmark/" + mode + "/64 x_realtime"; };
        // Divides against by of, in that order because x_realtime is a speed and a higher speed is
        // a lower cost: 40000 for the copy and 5000 for a mode give a cost of 8. If either figure
        // is missing or the divisor is not positive, nothing is stored, and the goal or line for
        // that key is skipped.
        const auto cost = [&] (const std::string& key, const std::string& of, const std::string& against) {
            const auto measured = figures.find (of);
            const auto base = figures.find (against);
            if (measured != figures.end() && base != figures.end() && measured->second > 0.0)
                figures[key] = base->second / measured->second;
        };
        // Like line, but compares the figure with a bound. The shortfall is positive in both
        // directions: 1.25 against at most 1.15 and 0.50 against at least 0.60 both read "short by
        // 0.10".
        const auto goal = [&] (const std::string& label, const std::string& key, double bound, bool atMost) {
            const auto found = figures.find (key);
            if (found == figures.end())
                return;
            const auto value = found->second;
            const auto met = atMost ? value <= bound : value >= bound;
            char verdict[64];
            if (met)
                std::snprintf (verdict, sizeof (verdict), "PASS");
            else
                std::snprintf (verdict, sizeof (verdict), "short by %.2f", atMost ? value - bound : bound - value);
            char text[200];
            std::snprintf (text, sizeof (text), "  %-66s%9.4g   goal %s %.2f: %s\n", label.c_str(), value, atMost ? "<=" : ">=", bound, verdict);
            if (! header)
                out << "\nSummary (goal beside each figure):\n";
            header = true;
            out << text;
        };

        for (const auto* mode : { "Idle", "Monitoring", "Recording", "Playback" })
        {
            // cost has to come first, since goal looks up the key it stores.
            cost (std::string ("floor ") + mode, costOf (mode), "floor/copyWithGain/64 x_realtime");
            goal (std::string ("processBlock ") + mode + ", cost against the fused copy with a gain:", std::string ("floor ") + mode, 10.0, true);
        }

        // The stages alone, each against the fused copy: where a mode's time goes.
        const struct
        {
            const char* label;
            const char* name;
        } stages[] = {
            { "stage: the quantiser, 64 samples:", "stage/quantise/64" },
            { "stage: the converter's hold, 64 samples:", "stage/hold/64" },
            { "stage: the hold 16 samples at a time, 64 samples:", "stage/vectorHold/64" },
            { "stage: HEAR's filters (A500 LED), 64 samples:", "stage/hearFilters/64" },
            { "stage: steps at C-2 (11 a section), 64 samples:", "stage/steps/64/period_x100:579" },
            { "stage: steps at B-3 (38 a section), 64 samples:", "stage/steps/64/period_x100:166" },
            { "stage: the steps' renderer alone, 64 samples:", "stage/steps/64/period_x100:640000" },
        };

        for (const auto& stage : stages)
        {
            // These are times, not speeds, so the stage is divided by the copy: 32 ns against 8 ns
            // prints 4.00 x. Both must be reported in the same time unit.
            const auto key = std::string (stage.name) + " against the copy";
            const auto ns = figures.find (std::string (stage.name) + " ns");
            const auto copy = figures.find ("floor/copyWithGain/64 ns");

            if (ns != figures.end() && copy != figures.end() && copy->second > 0.0)
            {
                figures[key] = ns->second / copy->second;
                line (stage.label, std::string (stage.name) + " ns", "%8.1f ns", "(a part of a mode's cost)");
                line ("  against the fused copy with a gain:", key, "%8.2f x", "(a part of a mode's cost)");
            }
        }

        // Each goal of a mode against another, from this run; speeds with HEAR on against
        // off are the inverse of the cost ratio.
        struct Against
        {
            const char* label;
            // The ratio is base's speed divided by mode's, whatever the label says.
            const char* mode;
            const char* base;
            double bound;
            bool atMost;
        };

        // In the two HEAR rows the heard mode is the base, which turns the ratio into a speed:
        // 3500 with HEAR against 5000 without gives 0.7 and passes "at least 0.6". The other rows
        // are costs with an upper bound.
        const Against goals[] = {
            { "recording's cost against monitoring's:", "Recording", "Monitoring", 1.15, true },
            { "playback's cost against monitoring's:", "Playback", "Monitoring", 1.25, true },
            { "monitoring's speed with HEAR on (A500 LED) against off:", "Monitoring", "MonitoringHeard", 0.6, false },
            { "playback's speed with HEAR on against off:", "Playback", "PlaybackHeard", 0.6, false },
            { "one voice looping at B3, HEAR off, against monitoring:", "OneVoice", "Monitoring", 1.5, true },
            { "four voices looping at B3, HEAR off, against monitoring:", "FourVoices", "Monitoring", 3.0, true },
            { "four voices looping at B3, HEAR on, against monitoring:", "FourVoicesHeard", "Monitoring", 4.0, true },
        };

        for (const auto& g : goals)
        {
            const auto key = std::string (g.mode) + " against " + g.base;
            cost (key, costOf (g.mode), costOf (g.base));
            goal (g.label, key, g.bound, g.atMost);
        }

        // The one goal here on an absolute time instead of a ratio, so a busy machine can miss it.
        goal ("a marker moved on the longest take, ms of the message thread:", "markerMove/960000 ms", 0.1, true);

        line ("editor tick at 1x:", "editorTick/scale:1 tick_percent", "%8.2f %% of 25 ms", "< 4 %");
        line ("editor tick at X2:", "editorTick/scale:2 tick_percent", "%8.2f %% of 25 ms", "see the ratio");
        // tick_percent is a cost, not a speed, so the 1x figure goes in as the divisor: 3 % at 1x
        // and 4.2 % at X2 give 1.4.
        cost ("x2 ratio", "editorTick/scale:1 tick_percent", "editorTick/scale:2 tick_percent");
        line ("X2 tick against the 1x tick:", "x2 ratio", "%8.2f x", "<= 1.5 x");

        line ("whole window painted at 1x:", "editorWholeWindow/scale:1 tick_percent", "%8.2f %% of 25 ms", "none (opening, X2, uncovering)");
        line ("whole window painted at X2:", "editorWholeWindow/scale:2 tick_percent", "%8.2f %% of 25 ms", "none");
        cost ("x2 whole ratio", "editorWholeWindow/scale:1 tick_percent", "editorWholeWindow/scale:2 tick_percent");
        line ("X2 whole window against 1x:", "x2 whole ratio", "%8.2f x", "none");

        line ("hits found in the longest take (960,000 values):", "findHits/960000 ms", "%8.1f ms", "< 100 ms");
        line ("pitch of the longest take:", "findPitch/960000 ms", "%8.1f ms", "< 100 ms");
        // The iteration count is part of the name when a benchmark fixes it, so changing it there
        // means changing this key too.
        line ("RETUNE of the longest take:", "retune/960000/iterations:5 ms", "%8.1f ms", "< 300 ms");

        line ("soak: resident memory after the first cycle:", "soak/cycles:2000/iterations:1 rss_first_MB", "%8.1f MB", "none");
        line ("soak: ... after 100, the undo history full:", "soak/cycles:2000/iterations:1 rss_settled_MB", "%8.1f MB", "none");
        line ("soak: resident memory after 2000 cycles:", "soak/cycles:2000/iterations:1 rss_last_MB", "%8.1f MB", "flat");
        line ("soak: growth from 100 to 2000 cycles:", "soak/cycles:2000/iterations:1 rss_growth_MB", "%8.1f MB", "about 0");
    }

private:
    // Holds measured figures and the ratios Finalize derives from them side by side, so line and
    // goal can print either kind.
    std::map<std::string, double> figures;
};
} // namespace

int main (int argc, char** argv)
{
    // Declared first so that it is destroyed last: JUCE stays initialised while the benchmarks and
    // the reporter are in use.
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);

    // Initialize has removed the flags it knows from argv; anything left is reported and ends the
    // program before a benchmark runs.
    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    // Calls ReportRuns as results come in and Finalize after the last, which prints the summary.
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
