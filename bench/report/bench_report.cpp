// bench_report: writes the performance page from one run of bench/run.sh.
//
//   bench_report <out dir of bench/run.sh> <page to write>
//
// Every Google Benchmark result (the median of its repetitions) is set against the budget of the path
// it measures; the measuring programs' lines are parsed for their figures where they have a budget and
// quoted as they stand otherwise. Nothing is carried over from an earlier page.

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "engine/json.h"

namespace {

namespace fs = std::filesystem;

// One frame at 60 per second, about 16.67, in milliseconds because BudgetOf and ToMs work in them
// too.
constexpr double FRAME_MS = 1000.0 / 60.0;

// A file that cannot be opened reads as an empty string, not as an error, so the row writers must
// cope with no content.
std::string ReadText(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Two significant figures for ratios, so small ones stay readable.
std::string Ratio(double ratio) {
    // A figure After did not find arrives here as NaN and prints as a dash, with no verdict on the
    // budget.
    if (!std::isfinite(ratio)) return "—";
    // From 10 up one decimal is enough and from 0.1 up two; below that the decimals grow with the
    // leading zeros. For 0.0123 the logarithm is about -1.9, its floor -2, so 1 + 2 = 3 decimals
    // give 0.012. The cap of 6 means ratios under 0.00001 lose digits.
    const int decimals = ratio >= 10    ? 1
                         : ratio >= 0.1 ? 2
                                        : std::clamp(1 - static_cast<int>(std::floor(std::log10(ratio))), 2, 6);
    std::string text = "**" + Fixed(ratio, decimals) + "**";
    // The unrounded ratio decides: 1.001 prints as 1.00 and is still marked over, while exactly 1
    // is not.
    if (ratio > 1.0) text += ": over";
    return text;
}

// Takes milliseconds and picks the unit by size: 0.25 becomes 250.00 µs, 0.00005 becomes 50.0 ns.
std::string Time(double ms) {
    if (ms >= 1.0) return Fixed(ms, 2) + " ms";
    if (ms >= 0.001) return Fixed(ms * 1000.0, 2) + " µs";
    return Fixed(ms * 1e6, 1) + " ns";
}

// The budget of a benchmark, in milliseconds, by its name; 0 when it has none.
struct Budget {
    double ms = 0.0;
    // Not owned: it must point to a string literal, as the values BudgetOf returns do.
    const char* what = "";
};
// The first match wins, so narrow cases must stand before broad ones.
Budget BudgetOf(const std::string& name) {
    const auto starts = [&name](const char* prefix) { return name.rfind(prefix, 0) == 0; };
    if (starts("WorldStep")) return {0.5, "the engine's share of a frame"};
    // Milliseconds of sound in the buffer: 128 frames at 48 per millisecond last about 2.67 ms,
    // 256 about 5.33 ms. Rendering must take less than that to keep up with playback.
    if (name.find("SynthBuffer32Notes/128") != std::string::npos)
        return {128.0 / 48.0, "one 128-frame buffer at 48 kHz"};
    if (name.find("SynthBuffer32Notes/256") != std::string::npos)
        return {256.0 / 48.0, "one 256-frame buffer at 48 kHz"};
    const auto home = [&name](const char* size) {
        return name.find(std::string("HomeFrameOffscreen/") + size) != std::string::npos ||
               name.find(std::string("HomeFrameWindow/") + size) != std::string::npos;
    };
    // These must come before the loop below, whose BM_HomeFrame prefix also fits:
    // BM_HomeFrameOffscreen/540/960 would otherwise be held to 16.67 ms instead of 4.
    // BM_HomeFrameHeadless has no size and does fall through to one frame.
    if (home("540/960")) return {4.0, "the home frame at 540 x 960"};
    if (home("1080/1920")) return {16.0, "the home frame at 1080 x 1920"};
    // Work that happens within one frame of the game.
    for (const char* perFrame : {"BM_PlayFrame", "BM_StartupFrame", "BM_HomeFrame", "BM_HomeDailyRewardFrame",
                                 "BM_ExtractAndPrepare", "BM_ExtractOnly", "BM_ReadPackagedTileSet", "BM_OwnSongImport",
                                 "PlayAndReleaseTileNotes", "PlaceNotesInABuffer"})
        if (starts(perFrame)) return {FRAME_MS, "one frame"};
    return {};
}

// Milliseconds, and a unit not listed here, pass through unchanged.
double ToMs(double value, const std::string& unit) {
    if (unit == "ns") return value / 1e6;
    if (unit == "us") return value / 1e3;
    if (unit == "s") return value * 1e3;
    return value;
}

void BenchmarkRows(const fs::path& file, std::ostream& page) {
    // Google Benchmark writes counters that are not numbers as bare NaN or Infinity, which JSON has not.
    std::string text = ReadText(file);
    // The colon and blank are part of each token, so a value is replaced where it follows a key.
    // The search resumes at the replacement, which matches none of the tokens, so the loop ends.
    for (const char* bare : {": -NaN", ": NaN", ": -Infinity", ": Infinity", ": -inf", ": inf", ": -nan", ": nan"}) {
        const std::string token = bare;
        for (auto at = text.find(token); at != std::string::npos; at = text.find(token, at))
            text.replace(at, token.size(), ": null");
    }
    const std::optional<Engine::Json::Value> json = Engine::Json::Parse(text);
    // A file without usable results still gets a row, so its absence from the figures shows on the
    // page.
    if (!json || !json->contains("benchmarks")) {
        page << "| " << file.stem().string() << " | (no results) | | | |\n";
        return;
    }
    for (const auto& entry : (*json)["benchmarks"]) {
        const std::string aggregate = entry.value("aggregate_name", "");
        // Single runs carry no aggregate name and pass, as do medians; the mean, the deviation and
        // other aggregates are dropped.
        if (!aggregate.empty() && aggregate != "median") continue;
        // run_name lacks the suffix, such as _median, that name has on an aggregate.
        std::string name = entry.value("run_name", entry.value("name", ""));
        // Tested before the time is read, so a benchmark that called SkipWithError shows its
        // message rather than a ratio.
        if (entry.value("error_occurred", false)) {
            page << "| " << file.stem().string() << " `" << name << "` | skipped: " << entry.value("error_message", "")
                 << " | | |\n";
            continue;
        }
        const double ms = ToMs(entry.value("real_time", 0.0), entry.value("time_unit", "ns"));
        const std::string label = file.stem().string() + " `" + name + "`";
        // A throughput result reads the other way round, more being better, so it bypasses
        // BudgetOf and the over mark of Ratio.
        if (entry.contains("ratio_to_required")) {
            const double over = entry["ratio_to_required"].get<double>();
            page << "| " << label << " | " << Fixed(entry.value("delivered_per_budget_second", 0.0), 0)
                 << " messages per budget second | 1,000,000 required | **" << Fixed(over, 1) << " over required** |\n";
            continue;
        }
        const Budget budget = BudgetOf(name);
        // Also keeps the division below from dividing by zero.
        if (budget.ms <= 0.0) {
            page << "| " << label << " | " << Time(ms) << " | — | no budget set |\n";
            continue;
        }
        // A WorldStep of 0.1 ms against 0.5 ms prints 100.00 µs, 500.00 µs and a ratio of 0.20.
        page << "| " << label << " | " << Time(ms) << " | " << Time(budget.ms) << " (" << budget.what << ") | "
             << Ratio(ms / budget.ms) << " |\n";
    }
}

// The first number after `key` in `line`, or NaN.
double After(const std::string& line, const std::string& key) {
    const auto at = line.find(key);
    if (at == std::string::npos) return NAN;
    // strtod skips leading blanks and stops at the first character that is not part of the number,
    // so a unit may follow: "work max 18.25 ms" gives 18.25.
    return std::strtod(line.c_str() + at + key.size(), nullptr);
}

// Blank lines are dropped, and a missing file gives an empty list, so a measure that was not run
// simply adds no rows.
std::vector<std::string> Lines(const fs::path& file) {
    std::vector<std::string> lines;
    std::istringstream in(ReadText(file));
    for (std::string line; std::getline(in, line);)
        if (!line.empty()) lines.push_back(line);
    return lines;
}

void MeasuredRows(const fs::path& out, std::ostream& page) {
    for (const std::string& line : Lines(out / "audio_tap.txt")) {
        if (line.rfind("game:", 0) != 0) continue;
        const double p95 = After(line, " p95 ");
        page << "| audio_measure `tap --buffer 128`, the game's own path | press to first sample: median "
             << Fixed(After(line, "median "), 2) << ", p95 " << Fixed(p95, 2) << ", p99 "
             << Fixed(After(line, " p99 "), 2) << ", max " << Fixed(After(line, " max "), 2) << " ms | p95 10 ms | "
             << Ratio(p95 / 10.0) << " |\n";
    }
    for (const std::string& line : Lines(out / "window.txt")) {
        const auto colon = line.find(':');
        if (colon == std::string::npos) continue;
        const std::string scene = line.substr(0, colon);
        const double cpu = After(line, "cpu ");
        const double resident = After(line, "peak ");
        // The cpu figure is a fraction of one core: 0.15 at home is 15.0 % of a core and a ratio
        // of 0.60. Every scene but home gets the wider share.
        const double cpuBudget = scene == "home" ? 0.25 : 0.60;
        page << "| window_measure `" << scene << "`, real window | " << Fixed(cpu * 100.0, 1) << " % of a core | "
             << Fixed(cpuBudget * 100.0, 0) << " % | " << Ratio(cpu / cpuBudget) << " |\n";
        if (scene == "home") {
            // Only the time beyond the planned waits counts: 1.23 s leaves 0.03 s, shown as 30.0
            // ms.
            const double late = After(line, "menus entered after ") - 1.2;
            page << "| window_measure `home`, the menus entered after the start-up's 1.2 s of waits | "
                 << Fixed(late * 1000.0, 1) << " ms later | 50 ms | " << Ratio(std::max(late, 0.0) / 0.05) << " |\n";
        }
        if (scene == "listening")
            page << "| window_measure `" << scene << "`, resident memory (peak) | " << Fixed(resident, 1)
                 << " MB | 120 MB | " << Ratio(resident / 120.0) << " |\n";
    }
}

// A song opening in a real window: its longest frame (work, the pace's wait excluded) against 20 ms.
void SongOpenRows(const fs::path& out, std::ostream& page) {
    for (const std::string& line : Lines(out / "song_open.txt")) {
        const auto colon = line.find(':');
        const double longest = After(line, "work max ");
        if (colon == std::string::npos || std::isnan(longest)) continue;
        page << "| song_open_window_measure `" << line.substr(0, colon) << "`, real window, longest frame | "
             << Fixed(longest, 2) << " ms | 20 ms | " << Ratio(longest / 20.0) << " |\n";
    }
}

// The start-up and entering the home screen in a real window: each part's longest frame against one frame.
void HomeEnterRows(const fs::path& out, std::ostream& page) {
    for (const std::string& line : Lines(out / "home_enter.txt")) {
        const auto colon = line.find(':');
        const double longest = After(line, "work max ");
        // Drops lines that are not a part's result, such as the closing "rounds:" line, which has
        // a colon but no longest frame. Each round prints its own parts, so three rounds give six
        // rows.
        if (colon == std::string::npos || std::isnan(longest)) continue;
        page << "| home_enter_window_measure `" << line.substr(0, colon) << "`, real window, longest frame | "
             << Fixed(longest, 2) << " ms | 16.67 ms (one frame) | " << Ratio(longest / (1000.0 / 60.0)) << " |\n";
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: bench_report <out dir> <page>\n");
        return 2;
    }
    const fs::path out = argv[1];
    // The page is built in memory, so the file on disk is not touched until all results have been
    // read.
    std::ostringstream page;
    page << "# Performance\n\n"
            "Every benchmark and measure of the project, each as a ratio against its budget: below 1 is inside\n"
            "the budget (0.25 = a quarter of it). This page is written by `bench/run.sh` from the run it made;\n"
            "nothing on it is older than that run.\n\n";
    page << "## The run\n\n```\n";
    for (const std::string& line : Lines(out / "run.txt")) page << line << '\n';
    page << "```\n\nLoad average at the start and at the end (the machine is shared; CPU-bound figures are CPU time\n"
            "where the benchmark says so, wall time otherwise):\n\n```\n";
    for (const std::string& line : Lines(out / "load.txt")) page << line << '\n';
    page << "```\n\n## Against the budgets\n\n| Benchmark | Measured | Budget | Ratio |\n|---|---:|---:|---:|\n";
    std::vector<fs::path> results;
    for (const auto& entry : fs::directory_iterator(out))
        if (entry.path().extension() == ".json") results.push_back(entry.path());
    // Directory iteration has no set order; sorting keeps the rows in the same order from run to
    // run.
    std::sort(results.begin(), results.end());
    // From here to the next heading only table rows may be written, since a blank line would end
    // the Markdown table.
    for (const fs::path& file : results) BenchmarkRows(file, page);
    MeasuredRows(out, page);
    SongOpenRows(out, page);
    HomeEnterRows(out, page);
    page << "\n## The measuring programs, as they printed\n";
    // The order here is the order on the page; a program with no output gets no section.
    for (const char* name : {"audio_tap", "audio_latency", "audio_render", "audio_load", "audio_startup", "window",
                             "song_open", "home_enter", "startup"}) {
        const std::vector<std::string> lines = Lines(out / (std::string(name) + ".txt"));
        if (lines.empty()) continue;
        page << "\n`" << name << "`:\n\n```\n";
        for (const std::string& line : lines) page << line << '\n';
        page << "```\n";
    }
    std::ofstream file(argv[2], std::ios::binary | std::ios::trunc);
    file << page.str();
    // A failed open leaves the stream in a failed state, so this one test covers it too.
    if (!file) {
        std::fprintf(stderr, "bench_report: %s could not be written\n", argv[2]);
        return 1;
    }
    return 0;
}
