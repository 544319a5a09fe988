#include "tools/songbook/songbook.h"

// Sections: text helpers, header, pitches and lengths, voice lines, form expansion and ties.

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <sstream>

namespace Kesto::Orvane::Songbook {

namespace {

constexpr int DEFAULT_VELOCITY = 80;  // mf
constexpr int TAP_VELOCITY = 100;
constexpr int TAP_PITCH = 72;  // the pitch of a tap written as a symbol (n, d, b)

std::string_view Trim(std::string_view s) {
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.front()))) s.remove_prefix(1);
    while (!s.empty() && std::isspace(static_cast<unsigned char>(s.back()))) s.remove_suffix(1);
    return s;
}

std::optional<int64_t> ToInt(std::string_view s) {
    s = Trim(s);
    int64_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size() || s.empty()) return std::nullopt;
    return value;
}

bool IsIdentifier(std::string_view s) {
    if (s.empty() || !std::islower(static_cast<unsigned char>(s.front()))) return false;
    return std::all_of(s.begin(), s.end(), [](char c) {
        return std::islower(static_cast<unsigned char>(c)) || std::isdigit(static_cast<unsigned char>(c)) || c == '_';
    });
}

bool IsSectionName(std::string_view s) {
    return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '\'';
    });
}

// Key signature: the alteration (in semitones) of each letter C D E F G A B.
struct KeySignature {
    int alteration[7] = {0, 0, 0, 0, 0, 0, 0};
};

int LetterIndex(char c) {
    switch (c) {
        case 'C': return 0;
        case 'D': return 1;
        case 'E': return 2;
        case 'F': return 3;
        case 'G': return 4;
        case 'A': return 5;
        case 'B': return 6;
        default: return -1;
    }
}

constexpr int LETTER_SEMITONE[7] = {0, 2, 4, 5, 7, 9, 11};

std::optional<KeySignature> ParseKey(std::string_view text) {
    static const std::map<std::string, int> MAJOR = {{"C", 0},   {"G", 1},   {"D", 2},   {"A", 3},   {"E", 4},
                                                     {"B", 5},   {"F#", 6},  {"C#", 7},  {"F", -1},  {"Bb", -2},
                                                     {"Eb", -3}, {"Ab", -4}, {"Db", -5}, {"Gb", -6}, {"Cb", -7}};
    static const std::map<std::string, int> MINOR = {{"A", 0},  {"E", 1},  {"B", 2},   {"F#", 3},  {"C#", 4},
                                                     {"G#", 5}, {"D#", 6}, {"A#", 7},  {"D", -1},  {"G", -2},
                                                     {"C", -3}, {"F", -4}, {"Bb", -5}, {"Eb", -6}, {"Ab", -7}};
    std::istringstream in{std::string(text)};
    std::string tonic, mode, rest;
    in >> tonic >> mode >> rest;
    if (tonic.empty() || !rest.empty()) return std::nullopt;
    const auto& table = mode == "major" ? MAJOR : mode == "minor" ? MINOR : std::map<std::string, int>{};
    auto it = table.find(tonic);
    if (it == table.end()) return std::nullopt;
    KeySignature key;
    static const char SHARP_ORDER[] = "FCGDAEB";
    static const char FLAT_ORDER[] = "BEADGCF";
    for (int i = 0; i < std::abs(it->second); ++i) {
        char letter = it->second > 0 ? SHARP_ORDER[i] : FLAT_ORDER[i];
        key.alteration[LetterIndex(letter)] = it->second > 0 ? 1 : -1;
    }
    return key;
}

// One written event of a voice, before the form places it in the song.
struct RawEvent {
    int64_t tick = 0;  // from the start of its section
    int64_t length = 0;
    std::vector<int> pitches;  // empty: a rest
    bool tie = false;
    int velocity = DEFAULT_VELOCITY;
    SourcePosition at;
};

struct VoiceInSection {
    std::vector<RawEvent> events;
    std::vector<RawEvent> lastBar;  // the previous bar, ticks from its start, for the simile mark
    int bars = 0;
    int64_t lastLength = 0;  // lengths carry over from one event to the next
    int velocity = DEFAULT_VELOCITY;
    SourcePosition firstAt;
};

struct Section {
    std::string name;
    SourcePosition at;
    std::vector<std::string> voiceOrder;
    std::map<std::string, VoiceInSection> voices;
};

class Parser {
public:
    explicit Parser(std::string_view text) : text_(text) {}

    ParseResult Run();

private:
    void Error(SourcePosition at, std::string message) { result_.errors.push_back({at, std::move(message)}); }
    void HeaderLine(std::string_view key, std::string_view value, SourcePosition keyAt, SourcePosition valueAt);
    bool CheckHeader();
    void VoiceLine(std::string_view name, std::string_view body, int line, int bodyColumn);
    bool Token(std::string_view token, SourcePosition at, bool isTap, VoiceInSection& voice, int64_t& barTick);
    std::optional<int64_t> Length(std::string_view text, SourcePosition at);
    std::optional<int> Pitch(std::string_view text, SourcePosition at);
    void Assemble();
    std::string TicksText(int64_t ticks) const;

    std::string_view text_;
    ParseResult result_;
    SongHeader& header_ = result_.song.header;
    KeySignature key_;
    std::vector<Section> sections_;
    std::vector<std::pair<std::string, SourcePosition>> form_;
    bool headerDone_ = false;
    bool headerOk_ = false;
    int64_t barTicks_ = 0;
    std::map<std::string, SourcePosition> seenHeader_;
};

std::string Parser::TicksText(int64_t ticks) const {
    // Lengths in messages are given in quarter notes, which a musician reads faster than ticks.
    char buffer[64];
    double quarters = static_cast<double>(ticks) / header_.ticksPerQuarter;
    std::snprintf(buffer, sizeof buffer, "%g quarter%s (%lld ticks)", quarters, quarters == 1.0 ? "" : "s",
                  static_cast<long long>(ticks));
    return buffer;
}

void Parser::HeaderLine(std::string_view key, std::string_view value, SourcePosition keyAt, SourcePosition valueAt) {
    std::string k(key);
    if (seenHeader_.count(k)) {
        Error(keyAt, "header '" + k + "' is given twice");
        return;
    }
    seenHeader_[k] = keyAt;
    auto number = [&](int& field, int64_t low, int64_t high) {
        auto v = ToInt(value);
        if (!v || *v < low || *v > high) {
            Error(valueAt,
                  "'" + k + "' must be a whole number from " + std::to_string(low) + " to " + std::to_string(high));
            return;
        }
        field = static_cast<int>(*v);
    };
    if (k == "title")
        header_.title = value;
    else if (k == "composer")
        header_.composer = value;
    else if (k == "id") {
        if (!IsIdentifier(value))
            Error(valueAt, "'id' must be lower-case letters, digits and '_', starting with a letter");
        header_.storeId = value;
    } else if (k == "version")
        number(header_.version, 1, 1000000);
    else if (k == "tempo")
        number(header_.tempo, 20, 480);
    else if (k == "ticks-per-quarter")
        number(header_.ticksPerQuarter, 24, 9600);
    else if (k == "tile")
        number(header_.tickPerTile, 1, 100000);
    else if (k == "level")
        number(header_.level, 10, 200);
    else if (k == "tiles") {
        if (value != "yes" && value != "no") {
            Error(valueAt, "'tiles' is 'yes' (a song played as tiles) or 'no' (a chord sequence for the menu piano)");
            return;
        }
        header_.tiles = value == "yes";
    } else if (k == "metre") {
        auto slash = value.find('/');
        auto beats = slash == std::string_view::npos ? std::nullopt : ToInt(value.substr(0, slash));
        auto unit = slash == std::string_view::npos ? std::nullopt : ToInt(value.substr(slash + 1));
        if (!beats || !unit || *beats < 1 || *beats > 32 ||
            (*unit != 1 && *unit != 2 && *unit != 4 && *unit != 8 && *unit != 16)) {
            Error(valueAt, "'metre' must look like 3/4: 1 to 32 beats of 1, 2, 4, 8 or 16");
            return;
        }
        header_.metreBeats = static_cast<int>(*beats);
        header_.metreUnit = static_cast<int>(*unit);
    } else if (k == "key") {
        auto parsed = ParseKey(value);
        if (!parsed) {
            Error(valueAt, "unknown key '" + std::string(value) + "' (write e.g. 'D major', 'F# minor', 'Bb major')");
            return;
        }
        header_.key = value;
        key_ = *parsed;
    } else if (k == "form") {
        int column = valueAt.column;
        std::string_view rest = value;
        while (!rest.empty()) {
            size_t skip = 0;
            while (skip < rest.size() && std::isspace(static_cast<unsigned char>(rest[skip]))) ++skip;
            rest.remove_prefix(skip);
            column += static_cast<int>(skip);
            size_t len = 0;
            while (len < rest.size() && !std::isspace(static_cast<unsigned char>(rest[len]))) ++len;
            if (len == 0) break;
            form_.push_back({std::string(rest.substr(0, len)), {valueAt.line, column}});
            rest.remove_prefix(len);
            column += static_cast<int>(len);
        }
    } else {
        Error(
            keyAt,
            "unknown header '" + k +
                "' (known: title, composer, id, version, tempo, metre, ticks-per-quarter, tile, tiles, key, form, level)");
    }
}

bool Parser::CheckHeader() {
    const size_t before = result_.errors.size();
    for (const char* required : {"title", "composer", "id", "tempo", "metre", "tile"}) {
        if (std::string_view(required) == "tile" && !header_.tiles) continue;
        if (!seenHeader_.count(required)) Error({1, 1}, std::string("header '") + required + "' is missing");
    }
    if (result_.errors.size() != before) return false;
    const int64_t quarterTimes4 = static_cast<int64_t>(header_.tempo) * 4;
    if (quarterTimes4 % header_.metreUnit != 0) {
        Error(seenHeader_["tempo"], "tempo " + std::to_string(header_.tempo) + " in " +
                                        std::to_string(header_.metreBeats) + "/" + std::to_string(header_.metreUnit) +
                                        " is not a whole number of quarter notes per minute");
    }
    const int64_t beatTicks = static_cast<int64_t>(header_.ticksPerQuarter) * 4;
    if (beatTicks % header_.metreUnit != 0) {
        Error(seenHeader_["metre"], "a beat of this metre is not a whole number of ticks");
    }
    barTicks_ = beatTicks / header_.metreUnit * header_.metreBeats;
    result_.song.barTicks = barTicks_;
    return result_.errors.size() == before;
}

std::optional<int64_t> Parser::Length(std::string_view text, SourcePosition at) {
    size_t digits = 0;
    while (digits < text.size() && std::isdigit(static_cast<unsigned char>(text[digits]))) ++digits;
    auto denominator = ToInt(text.substr(0, digits));
    static const int ALLOWED[] = {1, 2, 4, 8, 16, 32, 64};
    if (!denominator || std::find(std::begin(ALLOWED), std::end(ALLOWED), *denominator) == std::end(ALLOWED)) {
        Error(at, "unknown length '" + std::string(text) + "' (use 1 2 4 8 16 32 64, dots, and t for triplets)");
        return std::nullopt;
    }
    int64_t whole = static_cast<int64_t>(header_.ticksPerQuarter) * 4;
    if (whole % *denominator != 0) {
        Error(at, "length '" + std::string(text) + "' is not a whole number of ticks");
        return std::nullopt;
    }
    int64_t base = whole / *denominator;
    int64_t length = base;
    size_t i = digits;
    while (i < text.size() && text[i] == '.') {
        if (base % 2 != 0) {
            Error(at, "dotted length '" + std::string(text) + "' is not a whole number of ticks");
            return std::nullopt;
        }
        base /= 2;
        length += base;
        ++i;
    }
    if (i < text.size() && text[i] == 't') {
        if ((length * 2) % 3 != 0) {
            Error(at, "triplet length '" + std::string(text) + "' is not a whole number of ticks");
            return std::nullopt;
        }
        length = length * 2 / 3;
        ++i;
    }
    if (i != text.size()) {
        Error(at, "unknown length '" + std::string(text) + "' (use 1 2 4 8 16 32 64, dots, and t for triplets)");
        return std::nullopt;
    }
    return length;
}

std::optional<int> Parser::Pitch(std::string_view text, SourcePosition at) {
    auto bad = [&]() -> std::optional<int> {
        Error(at, "unknown pitch '" + std::string(text) +
                      "' (write a letter A-G, then #, b or n, then the octave: C4 is middle C)");
        return std::nullopt;
    };
    if (text.empty()) return bad();
    int letter = LetterIndex(text[0]);
    if (letter < 0) return bad();
    size_t i = 1;
    int alteration = key_.alteration[letter];
    if (i < text.size() && (text[i] == '#' || text[i] == 'b' || text[i] == 'n')) {
        alteration = 0;
        if (text[i] == 'n') {
            ++i;
        } else {
            char sign = text[i];
            while (i < text.size() && text[i] == sign && std::abs(alteration) < 2) {
                alteration += sign == '#' ? 1 : -1;
                ++i;
            }
        }
    }
    auto octave = ToInt(text.substr(i));
    if (!octave || *octave < -1 || *octave > 9) return bad();
    int midi = static_cast<int>((*octave + 1) * 12) + LETTER_SEMITONE[letter] + alteration;
    if (midi < 0 || midi > 127) {
        Error(at, "pitch '" + std::string(text) + "' is outside the MIDI range C-1 to G9");
        return std::nullopt;
    }
    return midi;
}

bool Parser::Token(std::string_view token, SourcePosition at, bool isTap, VoiceInSection& voice, int64_t& barTick) {
    if (token == "%") {
        Error(at, "'%' repeats a whole bar and stands alone between two bar lines");
        return false;
    }
    if (token.front() == '!') {
        static const std::map<std::string, int> DYNAMICS = {{"!ppp", 25}, {"!pp", 40}, {"!p", 55},   {"!mp", 68},
                                                            {"!mf", 80},  {"!f", 96},  {"!ff", 110}, {"!fff", 122}};
        auto it = DYNAMICS.find(std::string(token));
        if (it == DYNAMICS.end()) {
            Error(at, "unknown dynamic '" + std::string(token) + "' (use !ppp !pp !p !mp !mf !f !ff !fff)");
            return false;
        }
        voice.velocity = it->second;
        return true;
    }
    RawEvent event;
    event.at = at;
    event.velocity = isTap ? TAP_VELOCITY : voice.velocity;
    if (token.back() == '~') {
        event.tie = true;
        token.remove_suffix(1);
    }
    std::string_view what = token;
    std::optional<int64_t> length;
    if (auto colon = token.find(':'); colon != std::string_view::npos) {
        what = token.substr(0, colon);
        SourcePosition lengthAt{at.line, at.column + static_cast<int>(colon) + 1};
        length = Length(token.substr(colon + 1), lengthAt);
        if (!length) return false;
        voice.lastLength = *length;
    } else if (voice.lastLength > 0) {
        length = voice.lastLength;
    } else {
        Error(at, "the first note of a voice in a section needs a length, e.g. '" + std::string(token) + ":4'");
        return false;
    }
    event.length = *length;
    if (what == "r") {
        if (event.tie) {
            Error(at, "a rest cannot be tied");
            return false;
        }
    } else if (isTap && (what == "n" || what == "d" || what == "b")) {
        int count = what == "n" ? 1 : what == "d" ? 2 : 3;
        for (int i = 0; i < count; ++i) event.pitches.push_back(TAP_PITCH + i * 4 - (i == 2 ? 1 : 0));
    } else {
        int column = at.column;
        std::string_view rest = what;
        while (true) {
            size_t plus = rest.find('+');
            auto pitch = Pitch(rest.substr(0, plus), {at.line, column});
            if (!pitch) return false;
            if (std::find(event.pitches.begin(), event.pitches.end(), *pitch) != event.pitches.end()) {
                Error({at.line, column}, "the same pitch twice in one chord");
                return false;
            }
            event.pitches.push_back(*pitch);
            if (plus == std::string_view::npos) break;
            column += static_cast<int>(plus) + 1;
            rest.remove_prefix(plus + 1);
        }
        if (isTap && header_.tiles && event.pitches.size() > 3) {
            Error(at, "a tap is one, two (dual) or three (big) notes, not " + std::to_string(event.pitches.size()));
            return false;
        }
    }
    event.tick = barTick;
    barTick += event.length;
    voice.events.push_back(std::move(event));
    return true;
}

void Parser::VoiceLine(std::string_view name, std::string_view body, int line, int bodyColumn) {
    if (sections_.empty()) {
        Error({line, 1}, "voice line before the first section (start one with a line like [A])");
        return;
    }
    Section& section = sections_.back();
    std::string voiceName(name);
    auto [it, inserted] = section.voices.try_emplace(voiceName);
    VoiceInSection& voice = it->second;
    if (inserted) {
        section.voiceOrder.push_back(voiceName);
        voice.firstAt = {line, 1};
    }
    const bool isTap = voiceName == "tap";
    // body starts at the first bar line
    size_t pos = 0;
    while (pos < body.size()) {
        size_t next = body.find('|', pos + 1);
        size_t end = next == std::string_view::npos ? body.size() : next;
        std::string_view bar = body.substr(pos + 1, end - pos - 1);
        const int barColumn = bodyColumn + static_cast<int>(pos) + 1;
        if (Trim(bar).empty()) {
            if (next != std::string_view::npos) Error({line, barColumn}, "empty bar");
            break;
        }
        int64_t barStart = static_cast<int64_t>(voice.bars) * barTicks_;
        int64_t tick = barStart;
        bool barOk = true;
        const size_t eventsBefore = voice.events.size();
        size_t t = 0;
        if (Trim(bar) == "%") {
            // The simile mark: the previous bar of this voice again, as it sounded.
            if (voice.bars == 0) {
                Error({line, barColumn + static_cast<int>(bar.find('%')) + 1},
                      "'%' repeats the previous bar, but voice '" + voiceName + "' has no bar before it in section [" +
                          section.name + "]");
                barOk = false;
            } else {
                for (RawEvent e : voice.lastBar) {
                    e.tick += barStart;
                    voice.events.push_back(std::move(e));
                }
                tick = barStart + barTicks_;
            }
            t = bar.size();
        }
        while (t < bar.size()) {
            while (t < bar.size() && std::isspace(static_cast<unsigned char>(bar[t]))) ++t;
            size_t len = 0;
            while (t + len < bar.size() && !std::isspace(static_cast<unsigned char>(bar[t + len]))) ++len;
            if (len == 0) break;
            SourcePosition at{line, barColumn + static_cast<int>(t) + 1};
            barOk = Token(bar.substr(t, len), at, isTap, voice, tick) && barOk;
            t += len;
        }
        ++voice.bars;
        voice.lastBar.assign(voice.events.begin() + static_cast<std::ptrdiff_t>(eventsBefore), voice.events.end());
        for (RawEvent& e : voice.lastBar) e.tick -= barStart;
        if (barOk && tick - barStart != barTicks_) {
            Error({line, barColumn}, "bar " + std::to_string(voice.bars) + " of voice '" + voiceName +
                                         "' in section [" + section.name + "] lasts " + TicksText(tick - barStart) +
                                         ", the metre " + std::to_string(header_.metreBeats) + "/" +
                                         std::to_string(header_.metreUnit) + " needs " + TicksText(barTicks_));
        }
        if (next == std::string_view::npos) break;
        pos = next;
    }
}

void Parser::Assemble() {
    Song& song = result_.song;
    std::map<std::string, const Section*> byName;
    for (const Section& s : sections_) byName[s.name] = &s;
    std::vector<const Section*> order;
    if (form_.empty()) {
        for (const Section& s : sections_) order.push_back(&s);
    } else {
        for (const auto& [name, at] : form_) {
            auto it = byName.find(name);
            if (it == byName.end()) {
                Error(at, "the form names section [" + name + "], which is not written");
                continue;
            }
            order.push_back(it->second);
        }
    }
    // Section lengths: every voice of a section has the same number of bars.
    std::map<const Section*, int> barsOf;
    for (const Section& s : sections_) {
        int bars = 0;
        std::string longest;
        for (const auto& name : s.voiceOrder) {
            if (s.voices.at(name).bars > bars) {
                bars = s.voices.at(name).bars;
                longest = name;
            }
        }
        for (const auto& name : s.voiceOrder) {
            const auto& v = s.voices.at(name);
            if (v.bars != bars) {
                Error(v.firstAt, "voice '" + name + "' of section [" + s.name + "] has " + std::to_string(v.bars) +
                                     " bars, voice '" + longest + "' has " + std::to_string(bars));
            }
        }
        barsOf[&s] = bars;
    }
    if (!result_.errors.empty()) return;

    // Lay the sections out in form order, keeping every voice's events in time order.
    std::vector<std::string> voiceNames;
    std::map<std::string, std::vector<RawEvent>> laid;
    int64_t offset = 0;
    for (const Section* s : order) {
        for (const auto& name : s->voiceOrder) {
            if (!laid.count(name)) voiceNames.push_back(name);
            auto& out = laid[name];
            for (RawEvent e : s->voices.at(name).events) {
                e.tick += offset;
                out.push_back(std::move(e));
            }
        }
        offset += barsOf[s] * barTicks_;
    }
    song.totalTicks = offset;

    // Ties join a note to the next event of its voice, which must be the same pitches right after it.
    for (const auto& name : voiceNames) {
        std::vector<RawEvent> merged;
        for (RawEvent& e : laid[name]) {
            if (!merged.empty() && merged.back().tie) {
                RawEvent& held = merged.back();
                auto heldSorted = held.pitches, nextSorted = e.pitches;
                std::sort(heldSorted.begin(), heldSorted.end());
                std::sort(nextSorted.begin(), nextSorted.end());
                if (e.pitches.empty() || heldSorted != nextSorted || e.tick != held.tick + held.length) {
                    Error(held.at, "a tie must lead to the same pitches right after it");
                    held.tie = false;
                } else {
                    held.length += e.length;
                    held.tie = e.tie;
                    continue;
                }
            }
            merged.push_back(std::move(e));
        }
        if (!merged.empty() && merged.back().tie) Error(merged.back().at, "a tie at the end of the song leads nowhere");
        for (RawEvent& e : merged) {
            if (e.pitches.empty()) continue;
            if (name == "tap") {
                song.taps.push_back({e.tick, e.length, e.pitches, e.at});
            } else {
                const int velocity =
                    std::clamp(static_cast<int>(std::lround(e.velocity * song.header.level / 100.0)), 1, 127);
                for (int p : e.pitches) song.sound.push_back({e.tick, e.length, p, velocity, name, e.at});
            }
        }
    }
    std::stable_sort(song.sound.begin(), song.sound.end(),
                     [](const SoundNote& a, const SoundNote& b) { return a.tick < b.tick; });
    if (song.taps.empty()) Error({1, 1}, "the song has no taps: write a 'tap' voice");
    if (song.sound.empty() && song.header.tiles) {
        Error({1, 1}, "the song has no sound: write at least one voice besides 'tap'");
    }
}

ParseResult Parser::Run() {
    int lineNumber = 0;
    size_t start = 0;
    while (start <= text_.size()) {
        size_t end = text_.find('\n', start);
        if (end == std::string_view::npos) end = text_.size();
        std::string_view line = text_.substr(start, end - start);
        ++lineNumber;
        start = end + 1;
        if (auto hash = line.find('#'); hash != std::string_view::npos) {
            // '#' is also a sharp: a comment starts only at a '#' that begins a word.
            size_t h = hash;
            while (h != std::string_view::npos && h > 0 && !std::isspace(static_cast<unsigned char>(line[h - 1])))
                h = line.find('#', h + 1);
            if (h != std::string_view::npos) line = line.substr(0, h);
        }
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        std::string_view trimmed = Trim(line);
        if (trimmed.empty()) continue;
        const int indent = static_cast<int>(trimmed.data() - line.data());
        if (trimmed.front() == '[') {
            if (!headerDone_) {
                headerDone_ = true;
                headerOk_ = CheckHeader();
                if (!headerOk_) return std::move(result_);
            }
            if (trimmed.back() != ']' || !IsSectionName(trimmed.substr(1, trimmed.size() - 2))) {
                Error({lineNumber, indent + 1}, "a section line looks like [A] (letters, digits, _ and ')");
                continue;
            }
            std::string name(trimmed.substr(1, trimmed.size() - 2));
            for (const Section& s : sections_) {
                if (s.name == name) Error({lineNumber, indent + 1}, "section [" + name + "] is written twice");
            }
            sections_.push_back({name, {lineNumber, indent + 1}, {}, {}});
            continue;
        }
        size_t bar = trimmed.find('|');
        size_t colon = trimmed.find(':');
        if (bar != std::string_view::npos && (colon == std::string_view::npos || bar < colon || headerDone_)) {
            std::string_view name = Trim(trimmed.substr(0, bar));
            if (!IsIdentifier(name)) {
                Error({lineNumber, indent + 1}, "a voice line starts with the voice's name, e.g. 'tap |' or 'rh |'");
                continue;
            }
            if (!headerDone_) {
                headerDone_ = true;
                headerOk_ = CheckHeader();
                if (!headerOk_) return std::move(result_);
            }
            VoiceLine(name, trimmed.substr(bar), lineNumber, indent + static_cast<int>(bar));
            continue;
        }
        if (colon != std::string_view::npos && !headerDone_) {
            std::string_view key = Trim(trimmed.substr(0, colon));
            std::string_view value = Trim(trimmed.substr(colon + 1));
            int valueColumn = static_cast<int>(value.data() - line.data()) + 1;
            if (value.empty()) valueColumn = indent + static_cast<int>(colon) + 2;
            HeaderLine(key, value, {lineNumber, indent + 1}, {lineNumber, valueColumn});
            continue;
        }
        Error({lineNumber, indent + 1}, headerDone_ ? "expected a section [NAME] or a voice line 'name | ... |'"
                                                    : "expected a header line 'key: value'");
    }
    if (!headerDone_) {
        headerOk_ = CheckHeader();
        if (headerOk_) Error({lineNumber, 1}, "the source has no sections");
        return std::move(result_);
    }
    if (result_.errors.empty()) Assemble();
    return std::move(result_);
}

}  // namespace

int64_t Song::MicrosecondsPerQuarter() const {
    const int64_t quarterBpm = static_cast<int64_t>(header.tempo) * 4 / header.metreUnit;
    return quarterBpm > 0 ? 60000000 / quarterBpm : 500000;
}

double Song::SecondsPerTick() const {
    const float s = static_cast<float>(static_cast<double>(MicrosecondsPerQuarter()) / 1000000.0) /
                    static_cast<float>(header.ticksPerQuarter);
    return s;
}

std::string Song::Where(int64_t tick) const {
    if (barTicks <= 0) return "tick " + std::to_string(tick);
    const int64_t beatTicks = static_cast<int64_t>(header.ticksPerQuarter) * 4 / header.metreUnit;
    const int64_t bar = tick / barTicks + 1;
    const double beat = static_cast<double>(tick % barTicks) / static_cast<double>(beatTicks) + 1.0;
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "bar %lld beat %g", static_cast<long long>(bar), beat);
    return buffer;
}

ParseResult Parse(std::string_view text) {
    Parser parser(text);
    return parser.Run();
}

std::string FormatDiagnostics(const std::vector<Diagnostic>& errors, std::string_view fileName) {
    std::string out;
    for (const Diagnostic& d : errors) {
        out += std::string(fileName) + ":" + std::to_string(d.at.line) + ":" + std::to_string(d.at.column) +
               ": error: " + d.message + "\n";
    }
    return out;
}

}  // namespace Kesto::Orvane::Songbook
