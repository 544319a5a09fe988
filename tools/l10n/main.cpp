// orvane-l10n-check: checks the packaged localisation table of a source tree: complete columns for every
// configured language, matching placeholders, and a text for every key the code and the achievement
// table ask for. Prints one line per problem; exit code 1 when there is any.
//
//   orvane-l10n-check [--uses] [source-root]     (--uses also lists every key use found)

#include <fstream>
#include <iostream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "tools/l10n/localization_check.h"

namespace {

std::string ReadFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream buffer;
    buffer << in.rdbuf();
    return buffer.str();
}

}  // namespace

int main(int argc, char** argv) {
    namespace L10n = Kesto::Orvane::L10n;
    bool listUses = false;
    std::filesystem::path root = ".";
    for (int i = 1; i < argc; ++i) {
        if (std::string_view(argv[i]) == "--uses")
            listUses = true;
        else
            root = argv[i];
    }
    const std::filesystem::path tablePath = root / "assets" / "Localization.csv";
    if (!std::filesystem::exists(tablePath)) {
        std::cerr << "no table at " << tablePath.string() << "\n";
        return 2;
    }
    const std::string csv = ReadFile(tablePath);

    std::vector<std::string> languages;
    const nlohmann::json config = nlohmann::json::parse(ReadFile(root / "assets" / "config.json"), nullptr, false);
    if (config.is_object() && config.contains("localizeConfig") && config["localizeConfig"].is_array())
        languages = L10n::ConfiguredLanguages(config["localizeConfig"].get<std::vector<std::string>>());
    else
        std::cerr << "assets/config.json has no localizeConfig; languages not checked\n";

    std::vector<L10n::KeyUse> uses = L10n::ScanTree(root);
    const std::vector<L10n::KeyUse> achievements =
        L10n::AchievementKeys(ReadFile(root / "assets" / "achievement.csv"), "assets/achievement.csv");
    uses.insert(uses.end(), achievements.begin(), achievements.end());

    if (listUses)
        for (const L10n::KeyUse& use : uses)
            std::cout << use.where << ": " << use.key << (use.prefix ? "<number>" : "") << "\n";

    std::vector<L10n::Problem> problems = L10n::CheckTable(csv, languages);
    const std::vector<L10n::Problem> missing = L10n::CheckUses(csv, uses);
    problems.insert(problems.end(), missing.begin(), missing.end());
    for (const L10n::Problem& problem : problems)
        std::cout << (problem.key.empty() ? "" : problem.key + ": ") << problem.message << "\n";
    std::cout << uses.size() << " key uses, " << languages.size() << " languages, " << problems.size() << " problems\n";
    return problems.empty() ? 0 : 1;
}
