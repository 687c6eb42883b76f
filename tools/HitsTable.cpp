// hits_table: how HITS does on the breaks of tests/BreakSet, per kind of break (hits,
// found, false, missed, worst offset), at the default sensitivity and the settings in use;
// with --search, the same summed over the set for each setting of a grid, best last, and
// whether a higher sensitivity ever finds fewer.
//
//   hits_table [--search | --detail KIND]

#include "BreakSet.h"
#include "Take/HitFinder.h"

#include <cstdio>
#include <cstring>

namespace
{
// Adds up the scores of the breaks of one kind, or of the whole set when `kind` is empty. Each
// break is searched from its first value to its last at its own rate.
break_set::Score scoreOf (const std::vector<break_set::Break>& set, const HitFinder::Settings& settings, const juce::String& kind,
                          int sensitivity = HitFinder::defaultSensitivity)
{
    break_set::Score total;

    for (const auto& made : set)
        if (kind.isEmpty() || made.kind == kind)
            total += break_set::score (made, HitFinder::findWith (settings, made.values, 0, (int) made.values.size(), made.rateHz, sensitivity));

    return total;
}

void printRow (const char* name, const break_set::Score& s)
{
    // The column widths repeat those of the heading printed in main; change both together.
    std::printf ("%-18s %5d %6d %6d %7d %8.2f %5d %5d   %.3f  %.3f\n", name, s.hits, s.found, s.falseHits, s.missed, s.worstMs, s.over2Ms,
                 s.early, s.precision(), s.recall());
}
} // namespace

int main (int argc, char** argv)
{
    const auto set = break_set::all();
    const auto settings = HitFinder::defaultSettings();

    // KIND is read from argv[2], hence the test for more than two arguments.
    if (argc > 2 && std::strcmp (argv[1], "--detail") == 0)
    {
        for (const auto& made : set)
        {
            if (made.kind != argv[2])
                continue;

            // Uses find without passing settings or a sensitivity, unlike the table, which hands
            // both to findWith through scoreOf.
            const auto found = HitFinder::find (made.values, 0, (int) made.values.size(), made.rateHz);
            const auto s = break_set::score (made, found);
            std::printf ("%.0f Hz: %d false, %d missed, worst %.2f ms\n  hits ", made.rateHz, s.falseHits, s.missed, s.worstMs);
            // Hits are positions in values, printed as milliseconds: position 400 at 8000 Hz gives
            // 1000.0 * 400 / 8000 = 50.0. The found ones below are converted alike, so the two
            // lines can be compared by eye.
            for (const auto hit : made.hits)
                std::printf (" %.1f", 1000.0 * hit / made.rateHz);
            std::printf ("\n  found");
            for (const auto hit : found)
                std::printf (" %.1f", 1000.0 * hit / made.rateHz);
            std::printf ("\n");
        }

        return 0;
    }

    if (argc > 1 && std::strcmp (argv[1], "--search") == 0)
    {
        // 5 methods * 4 thresholds * 2 gaps * 3 rises make 120 settings, each run over the whole
        // set and printed as soon as it is scored, in loop order.
        for (const auto* method : { "specflux", "hfc", "complex", "energy", "specdiff" })
            for (const auto threshold : { 0.3, 0.5, 0.8, 1.2 })
                for (const auto gap : { 30.0, 50.0 })
                    for (const auto rise : { 2.0, 2.8, 4.0 })
                    {
                        // The braces fill the fields by position, so the order here has to follow
                        // the declaration of HitFinder::Settings. The third value, -40, is the
                        // same for the whole grid.
                        const HitFinder::Settings tried { method, threshold, -40.0, gap, rise };
                        const auto s = scoreOf (set, tried, {});
                        std::printf ("%-9s thr %.2f gap %2.0f rise %.1f: precision %.3f recall %.3f worst %.2f ms\n", method, threshold, gap, rise,
                                     s.precision(), s.recall(), s.worstMs);
                    }

        return 0;
    }

    std::printf ("HITS at sensitivity %d (%s, threshold %.2f, gate %.0f dB, gap %.0f ms), %d breaks\n", HitFinder::defaultSensitivity,
                 settings.method, settings.threshold, settings.gateDb, settings.shortestGapMs, (int) set.size());
    std::printf ("%-18s %5s %6s %6s %7s %8s %5s %5s   %s\n", "break", "hits", "found", "false", "missed", "worst ms", ">2 ms", "early",
                 "precision recall");
    // Summed from the rows below instead of scoring the set again, so the last row covers just the
    // kinds that kinds() lists.
    break_set::Score total;

    for (const auto& kind : break_set::kinds())
    {
        const auto s = scoreOf (set, settings, kind);
        printRow (kind.toRawUTF8(), s);
        total += s;
    }

    printRow ("all", total);

    std::printf ("\nfound over the set by sensitivity:");
    // Each sensitivity runs the finder over the whole set again, with the settings unchanged, and
    // keeps only the number found. Read from left to right, a count that drops shows a higher
    // sensitivity finding fewer.
    for (const auto sensitivity : { 0, 25, 50, 75, 100 })
        std::printf (" %d: %d", sensitivity, scoreOf (set, settings, {}, sensitivity).found);
    std::printf ("\n");
    return 0;
}
