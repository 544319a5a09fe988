#include "song/tile_set_reader.h"

#include <charconv>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <limits>
#include <memory>

#include "engine/json.h"
#include "engine/number_text.h"

namespace Kesto::Orvane {
namespace {

// A JSON number as the document reader classifies it: integers without fraction or exponent are
// signed (negative) or unsigned; those beyond 64 bits, and every other number, are doubles.
struct Number {
    enum class Kind { Signed, Unsigned, Float } kind = Kind::Unsigned;
    std::int64_t s = 0;
    std::uint64_t u = 0;
    double d = 0.0;
};

// Type errors do not stop the reading: a later member of the same name replaces the faulty one, as in
// the document reader (the last of duplicate members wins). `error` is empty while the value is fine.
struct Soft {
    std::string error;
    bool Fail(std::string what) {
        if (error.empty()) error = std::move(what);
        return true;
    }
};

class Parser {
public:
    explicit Parser(std::string_view text) : begin(text.data()), p(text.data()), end(text.data() + text.size()) {}

private:
    // --- grammar -------------------------------------------------------------------------------
    bool Fatal(const char* what) {
        if (fatal.empty()) fatal = std::string(what) + " at byte " + std::to_string(p - begin);
        return false;
    }
    void Ws() {
        while (p < end && (*p == ' ' || *p == '\n' || *p == '\r' || *p == '\t')) ++p;
    }
    bool Peek(char& c) {
        Ws();
        if (p >= end) return Fatal("unexpected end of text");
        c = *p;
        return true;
    }
    bool Literal(const char* word) {
        const std::size_t length = std::strlen(word);
        if (static_cast<std::size_t>(end - p) < length || std::memcmp(p, word, length) != 0)
            return Fatal("invalid literal");
        p += length;
        return true;
    }
    bool Hex4(std::uint32_t& value) {
        if (end - p < 4) return Fatal("truncated \\u escape");
        value = 0;
        for (int k = 0; k < 4; ++k) {
            const char c = *p++;
            value <<= 4;
            if (c >= '0' && c <= '9')
                value |= static_cast<std::uint32_t>(c - '0');
            else if (c >= 'a' && c <= 'f')
                value |= static_cast<std::uint32_t>(c - 'a' + 10);
            else if (c >= 'A' && c <= 'F')
                value |= static_cast<std::uint32_t>(c - 'A' + 10);
            else
                return Fatal("invalid \\u escape");
        }
        return true;
    }
    static void AppendUtf8(std::string& out, std::uint32_t cp) {
        if (cp < 0x80) {
            out += static_cast<char>(cp);
        } else if (cp < 0x800) {
            out += static_cast<char>(0xC0 | (cp >> 6));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else if (cp < 0x10000) {
            out += static_cast<char>(0xE0 | (cp >> 12));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        } else {
            out += static_cast<char>(0xF0 | (cp >> 18));
            out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
            out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
            out += static_cast<char>(0x80 | (cp & 0x3F));
        }
    }
    // Length of the well-formed UTF-8 sequence at p (2 to 4 bytes), 0 when the bytes are not one.
    std::size_t Utf8Length() const {
        const auto lead = static_cast<unsigned char>(*p);
        std::size_t length;
        unsigned char low = 0x80;
        unsigned char high = 0xBF;
        if (lead >= 0xC2 && lead <= 0xDF) {
            length = 2;
        } else if (lead >= 0xE0 && lead <= 0xEF) {
            length = 3;
            if (lead == 0xE0) low = 0xA0;
            if (lead == 0xED) high = 0x9F;
        } else if (lead >= 0xF0 && lead <= 0xF4) {
            length = 4;
            if (lead == 0xF0) low = 0x90;
            if (lead == 0xF4) high = 0x8F;
        } else {
            return 0;
        }
        if (static_cast<std::size_t>(end - p) < length) return 0;
        const auto second = static_cast<unsigned char>(p[1]);
        if (second < low || second > high) return 0;
        for (std::size_t k = 2; k < length; ++k) {
            const auto next = static_cast<unsigned char>(p[k]);
            if (next < 0x80 || next > 0xBF) return 0;
        }
        return length;
    }

    // At the opening quote. The decoded text goes to `out` unless it is null; `view` is set to the text
    // (pointing into the document when it has no escapes, else into `scratch`).
    bool String(std::string* out, std::string_view* view = nullptr) {
        ++p;
        const char* start = p;
        while (p < end) {
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"' || c == '\\' || c < 0x20 || c >= 0x80) break;
            ++p;
        }
        if (p < end && *p == '"') {
            if (out) out->assign(start, p);
            if (view) *view = std::string_view(start, static_cast<std::size_t>(p - start));
            ++p;
            return true;
        }
        scratch.assign(start, p);
        while (true) {
            if (p >= end) return Fatal("unterminated string");
            const auto c = static_cast<unsigned char>(*p);
            if (c == '"') {
                ++p;
                break;
            }
            if (c < 0x20) return Fatal("control character in a string");
            if (c >= 0x80) {
                const std::size_t length = Utf8Length();
                if (length == 0) return Fatal("invalid UTF-8 in a string");
                scratch.append(p, length);
                p += length;
                continue;
            }
            if (c != '\\') {
                scratch += static_cast<char>(c);
                ++p;
                continue;
            }
            ++p;
            if (p >= end) return Fatal("unterminated string");
            const char e = *p++;
            switch (e) {
                case '"': scratch += '"'; break;
                case '\\': scratch += '\\'; break;
                case '/': scratch += '/'; break;
                case 'b': scratch += '\b'; break;
                case 'f': scratch += '\f'; break;
                case 'n': scratch += '\n'; break;
                case 'r': scratch += '\r'; break;
                case 't': scratch += '\t'; break;
                case 'u': {
                    std::uint32_t unit = 0;
                    if (!Hex4(unit)) return false;
                    if (unit >= 0xDC00 && unit <= 0xDFFF) return Fatal("unpaired surrogate in a string");
                    if (unit >= 0xD800 && unit <= 0xDBFF) {
                        std::uint32_t low = 0;
                        if (end - p < 2 || p[0] != '\\' || p[1] != 'u') return Fatal("unpaired surrogate in a string");
                        p += 2;
                        if (!Hex4(low)) return false;
                        if (low < 0xDC00 || low > 0xDFFF) return Fatal("unpaired surrogate in a string");
                        unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                    }
                    AppendUtf8(scratch, unit);
                    break;
                }
                default: return Fatal("invalid escape in a string");
            }
        }
        if (out) *out = scratch;
        if (view) *view = scratch;
        return true;
    }

    bool Digits() {
        if (p >= end || *p < '0' || *p > '9') return Fatal("invalid number");
        while (p < end && *p >= '0' && *p <= '9') ++p;
        return true;
    }

    bool ParseNumber(Number& number) {
        const char* start = p;
        bool negative = false;
        if (*p == '-') {
            negative = true;
            ++p;
        }
        if (p >= end) return Fatal("invalid number");
        if (*p == '0')
            ++p;
        else if (!Digits())
            return false;
        bool integral = true;
        if (p < end && *p == '.') {
            ++p;
            integral = false;
            if (!Digits()) return false;
        }
        if (p < end && (*p == 'e' || *p == 'E')) {
            ++p;
            integral = false;
            if (p < end && (*p == '+' || *p == '-')) ++p;
            if (!Digits()) return false;
        }
        if (integral && !negative && p - start <= 18) {
            std::uint64_t value = 0;
            for (const char* d = start; d < p; ++d) value = value * 10 + static_cast<std::uint64_t>(*d - '0');
            number.u = value;
            number.kind = Number::Kind::Unsigned;
            return true;
        }
        if (integral) {
            if (negative) {
                auto [next, problem] = std::from_chars(start, p, number.s);
                if (problem == std::errc{}) {
                    number.kind = Number::Kind::Signed;
                    return true;
                }
            } else {
                auto [next, problem] = std::from_chars(start, p, number.u);
                if (problem == std::errc{}) {
                    number.kind = Number::Kind::Unsigned;
                    return true;
                }
            }
        }
        number.kind = Number::Kind::Float;
        auto [next, problem] = Engine::NumberText::FromChars(start, p, number.d);
        if (problem != std::errc{}) {
            const std::string token(start, p);
            number.d = std::strtod(token.c_str(), nullptr);
        }
        if (!std::isfinite(number.d)) return Fatal("number overflow");
        return true;
    }

    bool Enter() {
        if (++depth > Engine::Json::MAX_DEPTH) return Fatal("nesting too deep");
        ++p;
        return true;
    }

    // Calls member(key) at each member's value; stops at a grammar error.
    template <typename Member>
    bool Object(Member&& member) {
        if (!Enter()) return false;
        char c = 0;
        if (!Peek(c)) return false;
        if (c == '}') {
            ++p;
            --depth;
            return true;
        }
        while (true) {
            if (!Peek(c)) return false;
            if (c != '"') return Fatal("expected a member name");
            std::string_view key;
            if (!String(nullptr, &key)) return false;
            if (key.data() == scratch.data()) {
                keyStore.assign(key);  // decoded into scratch, which the value may reuse
                key = keyStore;
            }
            if (!Peek(c)) return false;
            if (c != ':') return Fatal("expected ':'");
            ++p;
            if (!Peek(c)) return false;
            if (!member(key)) return false;
            if (!Peek(c)) return false;
            ++p;
            if (c == '}') break;
            if (c != ',') return Fatal("expected ',' or '}'");
        }
        --depth;
        return true;
    }

    template <typename Element>
    bool Array(Element&& element) {
        if (!Enter()) return false;
        char c = 0;
        if (!Peek(c)) return false;
        if (c == ']') {
            ++p;
            --depth;
            return true;
        }
        for (std::size_t index = 0;; ++index) {
            if (!Peek(c)) return false;
            if (!element(index)) return false;
            if (!Peek(c)) return false;
            ++p;
            if (c == ']') break;
            if (c != ',') return Fatal("expected ',' or ']'");
        }
        --depth;
        return true;
    }

    bool SkipValue() {
        char c = 0;
        if (!Peek(c)) return false;
        switch (c) {
            case '{': return Object([this](std::string_view) { return SkipValue(); });
            case '[': return Array([this](std::size_t) { return SkipValue(); });
            case '"': return String(nullptr);
            case 't': return Literal("true");
            case 'f': return Literal("false");
            case 'n': return Literal("null");
            default: {
                if (c != '-' && (c < '0' || c > '9')) return Fatal("unexpected character");
                Number ignored;
                return ParseNumber(ignored);
            }
        }
    }

    // --- typed values ------------------------------------------------------------------------------
    // Each reads one value at p: true unless the grammar is broken; a value of the wrong type is
    // skipped and reported through `soft`. `isNull` tells the caller to restore the default.
    bool IsNull(bool& isNull) {
        char c = 0;
        if (!Peek(c)) return false;
        isNull = c == 'n';
        return !isNull || Literal("null");
    }

    bool Int32(std::int32_t& out, Soft& soft) {
        char c = 0;
        if (!Peek(c)) return false;
        if (c != '-' && (c < '0' || c > '9')) {
            soft.Fail("expected an integer");
            return SkipValue();
        }
        Number n;
        if (!ParseNumber(n)) return false;
        constexpr std::int64_t MIN = std::numeric_limits<std::int32_t>::min();
        constexpr std::int64_t MAX = std::numeric_limits<std::int32_t>::max();
        switch (n.kind) {
            case Number::Kind::Unsigned:
                if (n.u > static_cast<std::uint64_t>(MAX)) return soft.Fail("integer out of range");
                out = static_cast<std::int32_t>(n.u);
                return true;
            case Number::Kind::Signed:
                if (n.s < MIN || n.s > MAX) return soft.Fail("integer out of range");
                out = static_cast<std::int32_t>(n.s);
                return true;
            case Number::Kind::Float:
                if (n.d != std::trunc(n.d)) return soft.Fail("expected an integer");
                if (n.d < static_cast<double>(MIN) || n.d > static_cast<double>(MAX))
                    return soft.Fail("integer out of range");
                out = static_cast<std::int32_t>(n.d);
                return true;
        }
        return true;
    }

    template <typename Enum>
    bool EnumValue(Enum& out, Soft& soft) {
        std::int32_t raw = static_cast<std::int32_t>(out);
        if (!Int32(raw, soft)) return false;
        if (soft.error.empty()) out = static_cast<Enum>(raw);
        return true;
    }

    bool Float(float& out, Soft& soft) {
        char c = 0;
        if (!Peek(c)) return false;
        if (c != '-' && (c < '0' || c > '9')) {
            soft.Fail("expected a number");
            return SkipValue();
        }
        Number n;
        if (!ParseNumber(n)) return false;
        const double d = n.kind == Number::Kind::Float    ? n.d
                         : n.kind == Number::Kind::Signed ? static_cast<double>(n.s)
                                                          : static_cast<double>(n.u);
        if (std::fabs(d) > static_cast<double>(std::numeric_limits<float>::max()))
            return soft.Fail("number out of range");
        out = static_cast<float>(d);
        return true;
    }

    bool Text(std::string& out, Soft& soft) {
        char c = 0;
        if (!Peek(c)) return false;
        if (c != '"') {
            soft.Fail("expected a string");
            return SkipValue();
        }
        return String(&out);
    }

    // A list of T: null elements are default elements; `read` reads one element into a default T.
    template <typename T, typename Read>
    bool List(std::vector<T>& out, Soft& soft, Read&& read) {
        char c = 0;
        if (!Peek(c)) return false;
        if (c != '[') {
            soft.Fail("expected an array");
            return SkipValue();
        }
        out.clear();
        return Array([&](std::size_t index) {
            T& item = out.emplace_back();
            bool isNull;
            if (!IsNull(isNull)) return false;
            if (isNull) return true;
            Soft inner;
            if (!read(item, inner)) return false;
            if (!inner.error.empty())
                soft.Fail("[" + std::to_string(index) + "]" + (inner.error[0] == '[' ? "" : ".") + inner.error);
            return true;
        });
    }

    // A record of T: starts from the defaults; `member(record, key, fieldSoft)` reads a known member and
    // answers false (grammar error) or true; unknown members are skipped. Faults of members that are
    // given again later are forgotten.
    template <typename T, std::size_t FIELDS, typename Member>
    bool Record(T& out, Soft& soft, const std::string_view (&names)[FIELDS], Member&& member) {
        char c = 0;
        if (!Peek(c)) return false;
        if (c != '{') {
            soft.Fail("expected an object");
            return SkipValue();
        }
        Soft fieldSoft[FIELDS];
        std::size_t next = 0;  // members usually come in declaration order: try the next field first
        const bool ok = Object([&](std::string_view key) {
            for (std::size_t k = 0; k < FIELDS; ++k) {
                const std::size_t f = (next + k) % FIELDS;
                if (key != names[f]) continue;
                next = f + 1;
                fieldSoft[f].error.clear();
                bool isNull;
                if (!IsNull(isNull)) return false;
                if (isNull) {
                    member(out, f, nullptr);
                    return true;
                }
                return member(out, f, &fieldSoft[f]);
            }
            return SkipValue();
        });
        if (!ok) return false;
        for (std::size_t f = 0; f < FIELDS; ++f) {
            if (!fieldSoft[f].error.empty()) {
                const std::string& inner = fieldSoft[f].error;
                soft.Fail(std::string(names[f]) + (inner[0] == '[' ? "" : ": ") + inner);
                break;
            }
        }
        return true;
    }

    static constexpr std::string_view NOTE_FIELDS[] = {"timeAppear",     "nodeID",     "duration",
                                                       "durationInTick", "tickAppear", "volume"};
    bool Note(NoteData& note, Soft& soft) {
        return Record(note, soft, NOTE_FIELDS, [this](NoteData& n, std::size_t field, Soft* s) {
            static const NoteData defaults{};
            switch (field) {
                case 0: return s ? Float(n.timeAppear, *s) : (n.timeAppear = defaults.timeAppear, true);
                case 1: return s ? Int32(n.nodeID, *s) : (n.nodeID = defaults.nodeID, true);
                case 2: return s ? Float(n.duration, *s) : (n.duration = defaults.duration, true);
                case 3: return s ? Int32(n.durationInTick, *s) : (n.durationInTick = defaults.durationInTick, true);
                case 4: return s ? Int32(n.tickAppear, *s) : (n.tickAppear = defaults.tickAppear, true);
                default: return s ? Float(n.volume, *s) : (n.volume = defaults.volume, true);
            }
        });
    }

    static constexpr std::string_view TILE_FIELDS[] = {"notes",           "type",      "subType",
                                                       "soundDelay",      "startTime", "startTimeInTicks",
                                                       "durationInTicks", "duration",  "score"};
    bool Tile(TileData& tile, Soft& soft) {
        return Record(tile, soft, TILE_FIELDS, [this](TileData& t, std::size_t field, Soft* s) {
            static const TileData defaults{};
            switch (field) {
                case 0:
                    if (!s) {
                        t.notes.clear();
                        return true;
                    }
                    return List(t.notes, *s, [this](NoteData& n, Soft& inner) { return Note(n, inner); });
                case 1: return s ? EnumValue(t.type, *s) : (t.type = defaults.type, true);
                case 2: return s ? EnumValue(t.subType, *s) : (t.subType = defaults.subType, true);
                case 3: return s ? Float(t.soundDelay, *s) : (t.soundDelay = defaults.soundDelay, true);
                case 4: return s ? Float(t.startTime, *s) : (t.startTime = defaults.startTime, true);
                case 5:
                    return s ? Float(t.startTimeInTicks, *s) : (t.startTimeInTicks = defaults.startTimeInTicks, true);
                case 6: return s ? Int32(t.durationInTicks, *s) : (t.durationInTicks = defaults.durationInTicks, true);
                case 7: return s ? Float(t.duration, *s) : (t.duration = defaults.duration, true);
                default: return s ? Int32(t.score, *s) : (t.score = defaults.score, true);
            }
        });
    }

    static constexpr std::string_view SONG_FIELDS[] = {
        "ID",     "name",        "author",        "songURL",      "storeID", "version", "pricePrimary", "starsToUnlock",
        "maxBPM", "tickPerTile", "speedModifier", "speedPerStar", "type"};
    bool Song(SongDataModel& song, Soft& soft) {
        return Record(song, soft, SONG_FIELDS, [this](SongDataModel& m, std::size_t field, Soft* s) {
            switch (field) {
                case 0: return s ? Int32(m.ID, *s) : (m.ID = 0, true);
                case 1: return s ? Text(m.name, *s) : (m.name.clear(), true);
                case 2: return s ? Text(m.author, *s) : (m.author.clear(), true);
                case 3: return s ? Text(m.songURL, *s) : (m.songURL.clear(), true);
                case 4: return s ? Text(m.storeID, *s) : (m.storeID.clear(), true);
                case 5: return s ? Int32(m.version, *s) : (m.version = 0, true);
                case 6: return s ? Int32(m.pricePrimary, *s) : (m.pricePrimary = 0, true);
                case 7: return s ? Int32(m.starsToUnlock, *s) : (m.starsToUnlock = 0, true);
                case 8: return s ? Float(m.maxBPM, *s) : (m.maxBPM = 0.0f, true);
                case 9: return s ? Int32(m.tickPerTile, *s) : (m.tickPerTile = 0, true);
                case 10: return s ? Float(m.speedModifier, *s) : (m.speedModifier = 0.0f, true);
                case 11: {
                    m.speedPerStar = nullptr;
                    if (!s) return true;
                    std::vector<float> table;
                    if (!List(table, *s, [this](float& value, Soft& inner) { return Float(value, inner); }))
                        return false;
                    if (!table.empty()) m.speedPerStar = std::make_shared<std::vector<float>>(std::move(table));
                    return true;
                }
                default: return s ? EnumValue(m.type, *s) : (m.type = SongItemType::Normal, true);
            }
        });
    }

    static constexpr std::string_view SET_FIELDS[] = {"songDataModel", "titledata", "BPM", "tickPerQuarterNote",
                                                      "denominator"};
    static constexpr std::size_t SET_TILES = 1;
    static constexpr std::size_t SET_FIELD_COUNT = std::size(SET_FIELDS);

    // A member of the set other than the tile list; `s` is null for a null value.
    bool SetMember(SongTileData& d, std::size_t field, Soft* s) {
        switch (field) {
            case 0: {
                d.songDataModel = nullptr;
                if (!s) return true;
                auto song = std::make_shared<SongDataModel>();
                if (!Song(*song, *s)) return false;
                d.songDataModel = std::move(song);
                return true;
            }
            case 2: return s ? Float(d.BPM, *s) : (d.BPM = 0.0f, true);
            case 3: return s ? Int32(d.tickPerQuarterNote, *s) : (d.tickPerQuarterNote = 0, true);
            default: return s ? Int32(d.denominator, *s) : (d.denominator = 0, true);
        }
    }

    // --- the document, one step at a time ------------------------------------------------------------
    // The set's object is read a member at a time and its tile list a tile at a time, with the same
    // grammar, defaults and faults as Record and List above; only the nesting is kept by hand, so that
    // the reading can stop between two steps and go on later.
    enum class Stage { Start, Member, Tiles, Finished };

    void Stop() {
        error = fatal;
        failed = true;
        stage = Stage::Finished;
    }

    void StartStep() {
        stage = Stage::Finished;
        if (p < end && static_cast<unsigned char>(*p) == 0xEF) {
            if (end - p < 3 || static_cast<unsigned char>(p[1]) != 0xBB || static_cast<unsigned char>(p[2]) != 0xBF) {
                error = "invalid byte order mark";
                failed = true;
                return;
            }
            p += 3;
        }
        char c = 0;
        if (!Peek(c)) return Stop();
        if (c != '{') {
            if (!SkipValue()) return Stop();
            setSoft.Fail("expected an object");
            return EndDocument();
        }
        if (!Enter() || !Peek(c)) return Stop();
        if (c == '}') {
            ++p;
            --depth;
            return EndSet();
        }
        stage = Stage::Member;
    }

    void MemberStep() {
        char c = 0;
        if (!Peek(c)) return Stop();
        if (c != '"') {
            Fatal("expected a member name");
            return Stop();
        }
        std::string_view key;
        if (!String(nullptr, &key)) return Stop();
        if (!Peek(c)) return Stop();
        if (c != ':') {
            Fatal("expected ':'");
            return Stop();
        }
        ++p;
        if (!Peek(c)) return Stop();
        std::size_t field = SET_FIELD_COUNT;
        for (std::size_t k = 0; k < SET_FIELD_COUNT && field == SET_FIELD_COUNT; ++k) {
            const std::size_t f = (nextField + k) % SET_FIELD_COUNT;
            if (key == SET_FIELDS[f]) field = f;
        }
        if (field == SET_FIELD_COUNT) {
            if (!SkipValue()) return Stop();
            return AfterMember();
        }
        nextField = field + 1;
        setFieldSoft[field].error.clear();
        bool isNull = false;
        if (!IsNull(isNull)) return Stop();
        if (field != SET_TILES) {
            if (!SetMember(set, field, isNull ? nullptr : &setFieldSoft[field])) return Stop();
            return AfterMember();
        }
        set.titledata = nullptr;
        if (isNull) return AfterMember();
        if (!Peek(c)) return Stop();
        if (c != '[') {
            setFieldSoft[SET_TILES].Fail("expected an array");
            if (!SkipValue()) return Stop();
            set.titledata = std::make_shared<TileList>();
            return AfterMember();
        }
        tiles = std::make_shared<TileList>();
        if (!Enter() || !Peek(c)) return Stop();
        if (c == ']') {
            ++p;
            --depth;
            set.titledata = std::move(tiles);
            return AfterMember();
        }
        tileIndex = 0;
        stage = Stage::Tiles;
    }

    void TileStep() {
        char c = 0;
        if (!Peek(c)) return Stop();
        TileData& tile = tiles->emplace_back();
        bool isNull = false;
        if (!IsNull(isNull)) return Stop();
        if (!isNull) {
            Soft inner;
            if (!Tile(tile, inner)) return Stop();
            if (!inner.error.empty())
                setFieldSoft[SET_TILES].Fail("[" + std::to_string(tileIndex) + "]" +
                                             (inner.error[0] == '[' ? "" : ".") + inner.error);
        }
        if (!Peek(c)) return Stop();
        ++p;
        if (c == ']') {
            --depth;
            set.titledata = std::move(tiles);
            stage = Stage::Member;
            return AfterMember();
        }
        if (c != ',') {
            Fatal("expected ',' or ']'");
            return Stop();
        }
        ++tileIndex;
    }

    void AfterMember() {
        char c = 0;
        if (!Peek(c)) return Stop();
        ++p;
        if (c == '}') {
            --depth;
            return EndSet();
        }
        if (c != ',') {
            Fatal("expected ',' or '}'");
            return Stop();
        }
    }

    void EndSet() {
        for (std::size_t f = 0; f < SET_FIELD_COUNT; ++f) {
            if (!setFieldSoft[f].error.empty()) {
                const std::string& inner = setFieldSoft[f].error;
                setSoft.Fail(std::string(SET_FIELDS[f]) + (inner[0] == '[' ? "" : ": ") + inner);
                break;
            }
        }
        EndDocument();
    }

    void EndDocument() {
        stage = Stage::Finished;
        Ws();
        // Like the document reader, a NUL byte after the document ends the text.
        if (p != end && *p != '\0') {
            Fatal("text after the document");
            return Stop();
        }
        if (!setSoft.error.empty()) {
            error = setSoft.error;
            failed = true;
        }
    }

    const char* begin;
    const char* p;
    const char* end;
    int depth = 0;
    std::string fatal;
    std::string scratch;
    std::string keyStore;

    Stage stage = Stage::Start;
    SongTileData set;
    Soft setSoft;  // faults of the document as a whole
    Soft setFieldSoft[SET_FIELD_COUNT];
    std::size_t nextField = 0;
    std::shared_ptr<TileList> tiles;  // the tile list being read
    std::size_t tileIndex = 0;
    bool failed = false;
    std::string error;

public:
    bool Finished() const { return stage == Stage::Finished; }
    std::size_t Offset() const { return static_cast<std::size_t>(p - begin); }
    std::size_t Size() const { return static_cast<std::size_t>(end - begin); }

    // One step: the start of the document, one member of the set other than its tiles, or one tile.
    void Step() {
        switch (stage) {
            case Stage::Start: return StartStep();
            case Stage::Member: return MemberStep();
            case Stage::Tiles: return TileStep();
            case Stage::Finished: return;
        }
    }

    // Once finished: the set, with its song record and tile list always present, or nullopt and the
    // reason in *reason.
    std::optional<SongTileData> Result(std::string* reason) {
        if (failed) {
            if (reason) *reason = error;
            return std::nullopt;
        }
        if (!set.songDataModel) set.songDataModel = std::make_shared<SongDataModel>();
        if (!set.titledata) set.titledata = std::make_shared<TileList>();
        return std::move(set);
    }
};

}  // namespace

std::optional<SongTileData> ReadTileSet(std::string_view text, std::string* error) {
    Parser parser(text);
    while (!parser.Finished()) parser.Step();
    return parser.Result(error);
}

struct TileSetReader::State {
    explicit State(std::string document) : text(std::move(document)), parser(text) {}
    std::string text;
    Parser parser;
};

TileSetReader::TileSetReader(std::string text) : state(std::make_unique<State>(std::move(text))) {}
TileSetReader::~TileSetReader() = default;
TileSetReader::TileSetReader(TileSetReader&&) noexcept = default;
TileSetReader& TileSetReader::operator=(TileSetReader&&) noexcept = default;

bool TileSetReader::Done() const { return state->parser.Finished(); }

float TileSetReader::Progress() const {
    const std::size_t size = state->parser.Size();
    if (Done() || size == 0) return 1.0f;
    return static_cast<float>(static_cast<double>(state->parser.Offset()) / static_cast<double>(size));
}

bool TileSetReader::ReadFor(double budgetSeconds, const std::function<double()>& now) {
    const double start = now();
    while (!Done()) {
        for (int k = 0; k < STEPS_PER_CLOCK_READ && !Done(); ++k) state->parser.Step();
        if (now() - start >= budgetSeconds) break;
    }
    return Done();
}

void TileSetReader::ReadAll() {
    while (!Done()) state->parser.Step();
}

std::optional<SongTileData> TileSetReader::Take(std::string* error) {
    ReadAll();
    return state->parser.Result(error);
}

}  // namespace Kesto::Orvane
