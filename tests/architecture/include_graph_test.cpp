// The layers' walls as the sources draw them: every quoted include names a file by its module's folder,
// so the includes give the graph of modules. It must have no cycle, and no game module may reach a
// platform back end: only app/ and the platform folders include those.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

#include <unistd.h>

namespace {

namespace fs = std::filesystem;

// The modules: top-level source folders, and each platform back end on its own.
const std::vector<std::string> MODULES = {
    "engine",       "ui",          "song", "audio",        "gameplay",       "data",
    "startup",      "services",    "flow", "economy",      "achievements",   "songimport",
    "comfort",      "menus",       "app",  "platform/net", "platform/audio", "platform/headless",
    "platform/sdl", "platform/web"};

bool IsPlatform(const std::string& module) { return module.starts_with("platform/"); }

// The module a tree-relative path belongs to, or empty for files outside the modules.
std::string ModuleOf(const std::string& path) {
    std::string best;
    for (const std::string& module : MODULES)
        if (path.starts_with(module + "/") && module.size() > best.size()) best = module;
    return best;
}

struct Include {
    std::string file;    // the including file, relative to the tree
    std::string target;  // the included path as written
};
// module -> included module -> the includes that make the edge
using Graph = std::map<std::string, std::map<std::string, std::vector<Include>>>;

Graph ReadGraph(const fs::path& tree) {
    Graph graph;
    const std::regex include(R"re(^\s*#\s*include\s*"([^"]+)")re");
    for (const std::string& module : MODULES) {
        const fs::path folder = tree / module;
        if (!fs::is_directory(folder)) continue;
        for (const fs::directory_entry& entry : fs::recursive_directory_iterator(folder)) {
            const std::string extension = entry.path().extension().string();
            if (!entry.is_regular_file() || (extension != ".h" && extension != ".cpp")) continue;
            const std::string file = fs::relative(entry.path(), tree).generic_string();
            if (ModuleOf(file) != module) continue;  // a nested module's own file
            std::ifstream in(entry.path());
            std::smatch match;
            for (std::string line; std::getline(in, line);) {
                if (!std::regex_search(line, match, include)) continue;
                const std::string target = ModuleOf(match[1].str());
                if (!target.empty() && target != module) graph[module][target].push_back({file, match[1].str()});
            }
        }
    }
    return graph;
}

// One cycle of the graph as "a -> b -> a" with the include behind each step, or empty when it has none.
std::string FindCycle(const Graph& graph) {
    std::map<std::string, int> state;  // 1: on the current path, 2: done
    std::vector<std::string> path;
    std::string found;
    auto visit = [&](auto&& self, const std::string& module) -> bool {
        state[module] = 1;
        path.push_back(module);
        if (auto edges = graph.find(module); edges != graph.end()) {
            for (const auto& [next, includes] : edges->second) {
                if (state[next] == 1) {
                    auto start = std::find(path.begin(), path.end(), next);
                    for (auto it = start; it != path.end(); ++it) {
                        const std::string& to = (it + 1 == path.end()) ? next : *(it + 1);
                        const Include& why = graph.at(*it).at(to).front();
                        found += *it + " -> " + to + " (" + why.file + " includes " + why.target + ")\n";
                    }
                    return true;
                }
                if (state[next] == 0 && self(self, next)) return true;
            }
        }
        path.pop_back();
        state[module] = 2;
        return false;
    };
    for (const auto& [module, edges] : graph)
        if (state[module] == 0 && visit(visit, module)) break;
    return found;
}

// Every include of a platform back end by a module that is neither app/ nor a platform folder.
std::vector<std::string> PlatformIncludesFromGameCode(const Graph& graph) {
    std::vector<std::string> found;
    for (const auto& [module, edges] : graph) {
        if (module == "app" || IsPlatform(module)) continue;
        for (const auto& [target, includes] : edges)
            if (IsPlatform(target))
                for (const Include& include : includes) found.push_back(include.file + " includes " + include.target);
    }
    return found;
}

fs::path SourceTree() {
    const char* tree = std::getenv("ORVANE_SOURCE_DIR");  // set by every test program's entry point
    return tree ? fs::path(tree) : fs::path();
}

TEST(IncludeGraph, TheModulesIncludeEachOtherWithoutACycle) {
    const Graph graph = ReadGraph(SourceTree());
    ASSERT_TRUE(graph.contains("gameplay")) << "no includes read from " << SourceTree();
    EXPECT_EQ(FindCycle(graph), "");
}

TEST(IncludeGraph, OnlyTheAppAndThePlatformsIncludeAPlatformBackEnd) {
    const Graph graph = ReadGraph(SourceTree());
    EXPECT_EQ(PlatformIncludesFromGameCode(graph), std::vector<std::string>{});
}

TEST(IncludeGraph, TheChecksSeeACycleAndAPlatformIncludeInASmallTree) {
    const fs::path tree = fs::temp_directory_path() / ("orvane-include-graph-" + std::to_string(::getpid()));
    const auto write = [&](const std::string& file, const std::string& text) {
        fs::create_directories((tree / file).parent_path());
        std::ofstream(tree / file) << text;
    };
    write("gameplay/tile.cpp", "#include \"gameplay/tile.h\"\n#include \"economy/theme.h\"\n");
    write("economy/theme.cpp", "  #  include \"flow/scenes.h\"\n");
    write("flow/scenes.cpp", "#include <vector>\n#include \"gameplay/tile.h\"\n");
    write("menus/home.cpp", "#include \"platform/sdl/window.h\"\n");
    write("app/main.cpp", "#include \"platform/sdl/window.h\"\n");
    const Graph graph = ReadGraph(tree);
    fs::remove_all(tree);

    const std::string cycle = FindCycle(graph);
    EXPECT_NE(cycle.find("economy -> flow (economy/theme.cpp includes flow/scenes.h)"), std::string::npos) << cycle;
    EXPECT_NE(cycle.find("flow -> gameplay"), std::string::npos) << cycle;
    EXPECT_NE(cycle.find("gameplay -> economy"), std::string::npos) << cycle;
    EXPECT_EQ(PlatformIncludesFromGameCode(graph),
              std::vector<std::string>{"menus/home.cpp includes platform/sdl/window.h"});
}

}  // namespace
