#pragma once
// Plain-record JSON: the game's stored form of records (profile, configuration, tile files, ...).
//
// Sections: Value, Dump and Parse · record fields (Detail) · ORVANE_JSON_RECORD · ReadRecord/WriteRecord.
//
// Text form. Dump writes compact JSON (no spaces). A floating-point number whose value is exactly a
// 32-bit float is written as the shortest text that reads back as that same float ("0.1" for 0.1f, not
// "0.10000000149011612"); any other double as the shortest text that reads back the same double. A
// floating-point number always shows a '.' or an exponent ("1.0", "1e+20"), so it reads back as a float.
// NaN and infinities have no JSON form and are written as null. Strings are UTF-8; invalid UTF-8 in a
// string is written as U+FFFD. With asciiOnly every non-ASCII code point is escaped as \uXXXX (a UTF-16
// surrogate pair above U+FFFF).
//
// Record contract (ORVANE_JSON_RECORD(Type, field1, field2, ...), written at namespace scope in Type's
// namespace, after Type):
//   - writing: one object, keys = the field names in declaration order;
//   - reading: the value must be an object; a missing key, or a key whose value is null (for a field
//     that is not std::optional), keeps the field's current value (the constructor default); a null
//     element of a vector or map is a default-constructed element; keys that name no field are ignored;
//   - a present value of the wrong type fails the whole read: a string for a number, a number for a bool,
//     a non-integral or out-of-range number for an integer or enum, a number beyond a float's
//     range for a float, a non-array for a vector, ...;
//     integers and floats are both accepted for a float field, an integral float ("3.0") for an integer;
//   - field types: bool, integers, float, double, std::string, enums (their integer value), nested
//     records, std::vector<T>, std::optional<T> (written as null when empty; absent keeps the default,
//     null empties it), std::map<std::string, T> (an object), and Engine::Json::Value (any JSON, as is).
// ReadRecord answers nullopt for malformed text or a failed read (with the reason in *error when given);
// nlohmann's `value.get<Type>()` on a record throws Engine::Json::RecordError instead.

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include <nlohmann/json.hpp>

namespace Engine::Json {

using Value = nlohmann::ordered_json;

// Compact text of `value` (see the header comment for numbers and strings). Never throws.
std::string Dump(const Value& value, bool asciiOnly = false);

// The parsed document, or nullopt for malformed text, invalid UTF-8 in a string or nesting deeper than
// MAX_DEPTH. A leading UTF-8 byte order mark is skipped. Never throws.
std::optional<Value> Parse(std::string_view text);

inline constexpr int MAX_DEPTH = 512;

// Thrown by a record's from_json when used through nlohmann's get<T>().
class RecordError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Compact JSON written straight into a string, byte for byte as Dump writes the same value, without
// building a document first (for large documents written in one go). Members and elements are
// separated by the writer; the caller opens and closes objects and arrays in order.
class TextWriter {
public:
    explicit TextWriter(std::string& out, bool asciiOnly = false) : text(out), ascii(asciiOnly) {}
    TextWriter& BeginObject();
    TextWriter& EndObject();
    TextWriter& BeginArray();
    TextWriter& EndArray();
    // The next member's name; its value follows.
    TextWriter& Key(std::string_view name);
    TextWriter& Integer(long long value);
    TextWriter& Float(double value);  // as Dump writes a floating-point number (null when not finite)
    TextWriter& Bool(bool value);
    TextWriter& String(std::string_view utf8);

private:
    void BeforeValue();
    std::string& text;
    bool ascii;
    std::vector<bool> firstInScope;  // per open object or array: nothing written in it yet
    bool afterKey = false;
};

namespace Detail {

// Where a read failed ("tiles[3].type: expected an integer"), for the caller's log line.
class ReadContext {
public:
    bool Fail(std::string_view what);
    void PushKey(const char* key) { path.push_back({key, -1}); }
    void PushIndex(std::size_t index) { path.push_back({nullptr, static_cast<long long>(index)}); }
    void PushMapKey(const std::string& key) { path.push_back({nullptr, -1, key}); }
    void Pop() { path.pop_back(); }
    const std::string& Error() const { return error; }

private:
    struct Step {
        const char* key;
        long long index;
        std::string mapKey;
    };
    std::vector<Step> path;
    std::string error;
};

template <typename T>
struct IsVector : std::false_type {};
template <typename T, typename A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <typename T>
struct IsOptional : std::false_type {};
template <typename T>
struct IsOptional<std::optional<T>> : std::true_type {};

template <typename T>
struct IsStringMap : std::false_type {};
template <typename T, typename C, typename A>
struct IsStringMap<std::map<std::string, T, C, A>> : std::true_type {};

template <typename T>
concept Record = requires(const Value& j, T& t, ReadContext& ctx) {
    { OrvaneJsonRead(j, t, ctx) } -> std::same_as<bool>;
};

bool ReadBool(const Value& j, bool& out, ReadContext& ctx);
bool ReadInteger(const Value& j, long long minimum, unsigned long long maximum, long long& outSigned,
                 unsigned long long& outUnsigned, bool& isUnsigned, ReadContext& ctx);
bool ReadFloating(const Value& j, double& out, ReadContext& ctx);
bool ReadString(const Value& j, std::string& out, ReadContext& ctx);

template <typename I>
bool ReadIntegral(const Value& j, I& out, ReadContext& ctx) {
    long long s = 0;
    unsigned long long u = 0;
    bool isUnsigned = false;
    constexpr long long minimum = static_cast<long long>(std::numeric_limits<I>::min());
    constexpr unsigned long long maximum = static_cast<unsigned long long>(std::numeric_limits<I>::max());
    if (!ReadInteger(j, minimum, maximum, s, u, isUnsigned, ctx)) return false;
    out = isUnsigned ? static_cast<I>(u) : static_cast<I>(s);
    return true;
}

template <typename T>
void WriteField(Value& j, const T& value);
template <typename T>
bool ReadField(const Value& j, T& out, ReadContext& ctx);

template <typename T>
void WriteField(Value& j, const T& value) {
    if constexpr (std::is_same_v<T, bool>) {
        j = value;
    } else if constexpr (std::is_enum_v<T>) {
        j = static_cast<std::underlying_type_t<T>>(value);
    } else if constexpr (std::is_integral_v<T>) {
        j = value;
    } else if constexpr (std::is_floating_point_v<T>) {
        j = static_cast<double>(value);
    } else if constexpr (std::is_same_v<T, std::string>) {
        j = value;
    } else if constexpr (std::is_same_v<T, Value>) {
        j = value;
    } else if constexpr (IsOptional<T>::value) {
        if (value)
            WriteField(j, *value);
        else
            j = nullptr;
    } else if constexpr (IsVector<T>::value) {
        j = Value::array();
        for (const auto& item : value) {
            Value element;
            WriteField(element, item);
            j.push_back(std::move(element));
        }
    } else if constexpr (IsStringMap<T>::value) {
        j = Value::object();
        for (const auto& [key, item] : value) WriteField(j[key], item);
    } else if constexpr (Record<T>) {
        OrvaneJsonWrite(j, value);
    } else {
        static_assert(sizeof(T) == 0, "type not supported by plain-record JSON");
    }
}

template <typename T>
bool ReadField(const Value& j, T& out, ReadContext& ctx) {
    if constexpr (std::is_same_v<T, bool>) {
        return ReadBool(j, out, ctx);
    } else if constexpr (std::is_enum_v<T>) {
        std::underlying_type_t<T> raw{};
        if (!ReadIntegral(j, raw, ctx)) return false;
        out = static_cast<T>(raw);
        return true;
    } else if constexpr (std::is_integral_v<T>) {
        return ReadIntegral(j, out, ctx);
    } else if constexpr (std::is_floating_point_v<T>) {
        double d = 0;
        if (!ReadFloating(j, d, ctx)) return false;
        // A number rounds to the largest value until halfway to the next step; the writer's shortest
        // form of the largest float lies just above it and must read back.
        static const double limit = static_cast<double>(std::numeric_limits<T>::max()) +
                                    (static_cast<double>(std::numeric_limits<T>::max()) -
                                     static_cast<double>(std::nextafter(std::numeric_limits<T>::max(), T{0}))) /
                                        2;
        if (!(std::fabs(d) < limit)) return ctx.Fail("number out of range");
        out = static_cast<T>(d);
        return true;
    } else if constexpr (std::is_same_v<T, std::string>) {
        return ReadString(j, out, ctx);
    } else if constexpr (std::is_same_v<T, Value>) {
        out = j;
        return true;
    } else if constexpr (IsOptional<T>::value) {
        if (j.is_null()) {
            out.reset();
            return true;
        }
        typename T::value_type item{};
        if (!ReadField(j, item, ctx)) return false;
        out = std::move(item);
        return true;
    } else if constexpr (IsVector<T>::value) {
        if (!j.is_array()) return ctx.Fail("expected an array");
        T result;
        result.reserve(j.size());
        for (std::size_t i = 0; i < j.size(); ++i) {
            typename T::value_type item{};
            ctx.PushIndex(i);
            // A null element, like a null field, leaves the default value.
            if (!(j[i].is_null() && !IsOptional<typename T::value_type>::value) && !ReadField(j[i], item, ctx))
                return false;
            ctx.Pop();
            result.push_back(std::move(item));
        }
        out = std::move(result);
        return true;
    } else if constexpr (IsStringMap<T>::value) {
        if (!j.is_object()) return ctx.Fail("expected an object");
        T result;
        for (auto it = j.begin(); it != j.end(); ++it) {
            typename T::mapped_type item{};
            ctx.PushMapKey(it.key());
            if (!(it->is_null() && !IsOptional<typename T::mapped_type>::value) && !ReadField(*it, item, ctx))
                return false;
            ctx.Pop();
            result.insert_or_assign(it.key(), std::move(item));
        }
        out = std::move(result);
        return true;
    } else if constexpr (Record<T>) {
        return OrvaneJsonRead(j, out, ctx);
    } else {
        static_assert(sizeof(T) == 0, "type not supported by plain-record JSON");
    }
}

// One named field of a record: absent keeps the value; null keeps it unless the field is optional.
template <typename T>
bool ReadNamedField(const Value& object, const char* key, T& out, ReadContext& ctx) {
    auto it = object.find(key);
    if (it == object.end()) return true;
    if (it->is_null() && !IsOptional<T>::value) return true;
    ctx.PushKey(key);
    if (!ReadField(*it, out, ctx)) return false;
    ctx.Pop();
    return true;
}

[[noreturn]] void ThrowRecordError(const std::string& message);

template <typename T>
void ReadOrThrow(const Value& j, T& out) {
    ReadContext ctx;
    if (!ReadField(j, out, ctx)) ThrowRecordError(ctx.Error());
}

}  // namespace Detail

// A default-constructed T filled from `value`, or nullopt when the value does not fit (see the contract).
template <typename T>
std::optional<T> FromValue(const Value& value, std::string* error = nullptr) {
    T result{};
    Detail::ReadContext ctx;
    if (!Detail::ReadField(value, result, ctx)) {
        if (error) *error = ctx.Error();
        return std::nullopt;
    }
    return result;
}

template <typename T>
Value ToValue(const T& record) {
    Value j;
    Detail::WriteField(j, record);
    return j;
}

// Parses `text` and reads a T from it; nullopt for malformed text or a value that does not fit.
template <typename T>
std::optional<T> ReadRecord(std::string_view text, std::string* error = nullptr) {
    std::optional<Value> parsed = Parse(text);
    if (!parsed) {
        if (error) *error = "malformed JSON";
        return std::nullopt;
    }
    return FromValue<T>(*parsed, error);
}

// The record's compact plain-record JSON text.
template <typename T>
std::string WriteRecord(const T& record, bool asciiOnly = false) {
    return Dump(ToValue(record), asciiOnly);
}

}  // namespace Engine::Json

// Field-list expansion (up to several hundred fields).
#define ORVANE_JSON_PARENS ()
#define ORVANE_JSON_EXPAND(...) \
    ORVANE_JSON_EXPAND3(ORVANE_JSON_EXPAND3(ORVANE_JSON_EXPAND3(ORVANE_JSON_EXPAND3(__VA_ARGS__))))
#define ORVANE_JSON_EXPAND3(...) \
    ORVANE_JSON_EXPAND2(ORVANE_JSON_EXPAND2(ORVANE_JSON_EXPAND2(ORVANE_JSON_EXPAND2(__VA_ARGS__))))
#define ORVANE_JSON_EXPAND2(...) \
    ORVANE_JSON_EXPAND1(ORVANE_JSON_EXPAND1(ORVANE_JSON_EXPAND1(ORVANE_JSON_EXPAND1(__VA_ARGS__))))
#define ORVANE_JSON_EXPAND1(...) __VA_ARGS__
#define ORVANE_JSON_FOR_EACH(macro, ...) __VA_OPT__(ORVANE_JSON_EXPAND(ORVANE_JSON_FOR_EACH_STEP(macro, __VA_ARGS__)))
#define ORVANE_JSON_FOR_EACH_STEP(macro, first, ...) \
    macro(first) __VA_OPT__(ORVANE_JSON_FOR_EACH_AGAIN ORVANE_JSON_PARENS(macro, __VA_ARGS__))
#define ORVANE_JSON_FOR_EACH_AGAIN() ORVANE_JSON_FOR_EACH_STEP

#define ORVANE_JSON_WRITE_ONE(field) ::Engine::Json::Detail::WriteField(orvaneJson[#field], orvaneRecord.field);
#define ORVANE_JSON_READ_ONE(field) \
    if (!::Engine::Json::Detail::ReadNamedField(orvaneJson, #field, orvaneRecord.field, orvaneContext)) return false;

// Declares the plain-record JSON form of Type (see the contract at the top of this file).
#define ORVANE_JSON_RECORD(Type, ...)                                                                           \
    [[maybe_unused]] inline void OrvaneJsonWrite(::Engine::Json::Value& orvaneJson, const Type& orvaneRecord) { \
        orvaneJson = ::Engine::Json::Value::object();                                                           \
        (void)orvaneRecord;                                                                                     \
        ORVANE_JSON_FOR_EACH(ORVANE_JSON_WRITE_ONE, __VA_ARGS__)                                                \
    }                                                                                                           \
    [[maybe_unused]] inline bool OrvaneJsonRead(const ::Engine::Json::Value& orvaneJson, Type& orvaneRecord,    \
                                                ::Engine::Json::Detail::ReadContext& orvaneContext) {           \
        (void)orvaneRecord;                                                                                     \
        if (!orvaneJson.is_object()) return orvaneContext.Fail("expected an object");                           \
        ORVANE_JSON_FOR_EACH(ORVANE_JSON_READ_ONE, __VA_ARGS__)                                                 \
        return true;                                                                                            \
    }                                                                                                           \
    [[maybe_unused]] inline void to_json(::Engine::Json::Value& orvaneJson, const Type& orvaneRecord) {         \
        OrvaneJsonWrite(orvaneJson, orvaneRecord);                                                              \
    }                                                                                                           \
    [[maybe_unused]] inline void from_json(const ::Engine::Json::Value& orvaneJson, Type& orvaneRecord) {       \
        ::Engine::Json::Detail::ReadOrThrow(orvaneJson, orvaneRecord);                                          \
    }
