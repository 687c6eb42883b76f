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
            for (const auto& [name, counter] : run.counters)
                figures[run.benchmark_name() + " " + name] = counter.value;
    }

    void Finalize() override
    {
        ConsoleReporter::Finalize();
        auto& out = GetOutputStream();
        bool header = false;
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
            std::snprintf (padded, sizeof (padded), "%-42s", label.c_str());
            out << "  " << padded << text << "   goal " << goal << "\n";
        };

        for (const auto* mode : { "Idle", "Monitoring", "Recording", "Playback" })
            line (std::string ("processBlock ") + mode + ", 64-sample blocks:",
                  std::string ("processBlockBenchmark/") + mode + "/64 x_realtime",
                  "%8.0f x real time",
                  ">= 4000 x");

        const auto monitoring = figures.find ("processBlockBenchmark/Monitoring/64 x_realtime");
        const auto playback = figures.find ("processBlockBenchmark/Playback/64 x_realtime");
        if (monitoring != figures.end() && playback != figures.end() && monitoring->second > 0.0)
            figures["playback share"] = playback->second / monitoring->second;
        line ("playback's speed against monitoring's:", "playback share", "%8.2f", ">= 0.80");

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
    }

private:
    std::map<std::string, double> figures;
};
} // namespace

int main (int argc, char** argv)
{
    juce::ScopedJuceInitialiser_GUI juceInitialiser;
    benchmark::Initialize (&argc, argv);

    if (benchmark::ReportUnrecognizedArguments (argc, argv))
        return 1;

    SummaryReporter reporter;
    benchmark::RunSpecifiedBenchmarks (&reporter);
    benchmark::Shutdown();
    return 0;
}
