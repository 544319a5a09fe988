// Feeds arbitrary bytes to Json::Parse and to a record read, and checks what must hold for any input:
// no crash or undefined behaviour, Dump's text always parses again, dumping is stable after one round
// trip, the ASCII-only form is the same document, and a record that was read writes and reads back the same.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "engine/json.h"

namespace FuzzRecords {

enum class Kind : std::uint8_t { A = 0, B = 1 };

struct Item {
    int id = 0;
    float value = 0.5f;
    std::optional<std::string> label;
};
ORVANE_JSON_RECORD(Item, id, value, label)

struct Sample {
    bool flag = false;
    std::int8_t small = 0;
    std::uint32_t count = 0;
    long long stamp = 0;
    double ratio = 1.0;
    Kind kind = Kind::A;
    std::string name;
    std::vector<Item> items;
    std::vector<std::vector<int>> grid;
    std::map<std::string, float> weights;
    std::optional<Item> extra;
    Engine::Json::Value raw;
};
ORVANE_JSON_RECORD(Sample, flag, small, count, stamp, ratio, kind, name, items, grid, weights, extra, raw)

}  // namespace FuzzRecords

namespace {

void Check(bool condition) {
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace Engine::Json;
    const std::string_view text(reinterpret_cast<const char*>(data), size);

    if (const std::optional<Value> value = Parse(text)) {
        const std::string once = Dump(*value);
        const std::optional<Value> again = Parse(once);
        Check(again.has_value());
        const std::string twice = Dump(*again);
        const std::optional<Value> third = Parse(twice);
        Check(third.has_value());
        Check(Dump(*third) == twice);
        const std::optional<Value> fromAscii = Parse(Dump(*again, true));
        Check(fromAscii.has_value());
        Check(Dump(*fromAscii) == twice);
        for (char c : Dump(*again, true)) Check(static_cast<unsigned char>(c) < 0x80);
    }

    std::string error;
    if (const auto record = ReadRecord<FuzzRecords::Sample>(text, &error)) {
        const std::string written = WriteRecord(*record);
        const auto back = ReadRecord<FuzzRecords::Sample>(written);
        Check(back.has_value());
        const std::string rewritten = WriteRecord(*back);
        const auto third = ReadRecord<FuzzRecords::Sample>(rewritten);
        Check(third.has_value());
        Check(WriteRecord(*third) == rewritten);
    } else {
        Check(!error.empty());
    }
    return 0;
}
