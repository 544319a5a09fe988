#include "engine/json.h"

#include <cfloat>
#include <charconv>
#include <cmath>
#include <exception>

#include "engine/number_text.h"

namespace Engine::Json {
namespace {

const char HEX_DIGITS[] = "0123456789abcdef";

void AppendEscapedUnit(std::string& out, std::uint32_t unit) {
    out += "\\u";
    out += HEX_DIGITS[(unit >> 12) & 0xF];
    out += HEX_DIGITS[(unit >> 8) & 0xF];
    out += HEX_DIGITS[(unit >> 4) & 0xF];
    out += HEX_DIGITS[unit & 0xF];
}

// Length of the well-formed UTF-8 sequence at s[i] and its code point; 0 when the bytes are not one.
std::size_t DecodeUtf8(std::string_view s, std::size_t i, std::uint32_t& codePoint) {
    const auto lead = static_cast<unsigned char>(s[i]);
    std::size_t length = 0;
    std::uint32_t cp = 0;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        cp = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        cp = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        cp = lead & 0x07u;
    } else {
        return 0;
    }
    if (i + length > s.size()) return 0;
    for (std::size_t k = 1; k < length; ++k) {
        const auto next = static_cast<unsigned char>(s[i + k]);
        if ((next & 0xC0u) != 0x80u) return 0;
        cp = (cp << 6) | (next & 0x3Fu);
    }
    if (length == 3 && (cp < 0x800 || (cp >= 0xD800 && cp <= 0xDFFF))) return 0;
    if (length == 4 && (cp < 0x10000 || cp > 0x10FFFF)) return 0;
    codePoint = cp;
    return length;
}

void AppendString(std::string& out, std::string_view s, bool asciiOnly) {
    out += '"';
    std::size_t i = 0;
    while (i < s.size()) {
        const auto c = static_cast<unsigned char>(s[i]);
        if (c < 0x80) {
            switch (c) {
                case '"': out += "\\\""; break;
                case '\\': out += "\\\\"; break;
                case '\b': out += "\\b"; break;
                case '\f': out += "\\f"; break;
                case '\n': out += "\\n"; break;
                case '\r': out += "\\r"; break;
                case '\t': out += "\\t"; break;
                default:
                    if (c < 0x20)
                        AppendEscapedUnit(out, c);
                    else
                        out += static_cast<char>(c);
            }
            ++i;
            continue;
        }
        std::uint32_t cp = 0;
        std::size_t length = DecodeUtf8(s, i, cp);
        if (length == 0) {
            // Not UTF-8: one replacement character per bad byte keeps the output valid JSON.
            cp = 0xFFFD;
            if (asciiOnly)
                AppendEscapedUnit(out, cp);
            else
                out += "\xEF\xBF\xBD";
            ++i;
            continue;
        }
        if (!asciiOnly) {
            out.append(s.data() + i, length);
        } else if (cp < 0x10000) {
            AppendEscapedUnit(out, cp);
        } else {
            const std::uint32_t v = cp - 0x10000;
            AppendEscapedUnit(out, 0xD800 + (v >> 10));
            AppendEscapedUnit(out, 0xDC00 + (v & 0x3FF));
        }
        i += length;
    }
    out += '"';
}

void AppendFloat(std::string& out, double d) {
    if (!std::isfinite(d)) {
        out += "null";
        return;
    }
    char buffer[64];
    std::to_chars_result result;
    if (std::fabs(d) <= static_cast<double>(FLT_MAX) && static_cast<double>(static_cast<float>(d)) == d)
        result = NumberText::ToChars(buffer, buffer + sizeof buffer, static_cast<float>(d));
    else
        result = NumberText::ToChars(buffer, buffer + sizeof buffer, d);
    std::string_view text(buffer, static_cast<std::size_t>(result.ptr - buffer));
    out += text;
    if (text.find_first_of(".eE") == std::string_view::npos) out += ".0";
}

template <typename I>
void AppendInteger(std::string& out, I value) {
    char buffer[32];
    auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
    out.append(buffer, result.ptr);
}

void AppendValue(std::string& out, const Value& value, bool asciiOnly) {
    switch (value.type()) {
        case Value::value_t::null:
        case Value::value_t::discarded: out += "null"; break;
        case Value::value_t::boolean: out += value.get<bool>() ? "true" : "false"; break;
        case Value::value_t::number_integer: AppendInteger(out, value.get<std::int64_t>()); break;
        case Value::value_t::number_unsigned: AppendInteger(out, value.get<std::uint64_t>()); break;
        case Value::value_t::number_float: AppendFloat(out, value.get<double>()); break;
        case Value::value_t::string: AppendString(out, value.get_ref<const std::string&>(), asciiOnly); break;
        case Value::value_t::array: {
            out += '[';
            bool first = true;
            for (const auto& element : value) {
                if (!first) out += ',';
                first = false;
                AppendValue(out, element, asciiOnly);
            }
            out += ']';
            break;
        }
        case Value::value_t::object: {
            out += '{';
            bool first = true;
            for (auto it = value.begin(); it != value.end(); ++it) {
                if (!first) out += ',';
                first = false;
                AppendString(out, it.key(), asciiOnly);
                out += ':';
                AppendValue(out, *it, asciiOnly);
            }
            out += '}';
            break;
        }
        case Value::value_t::binary: {
            // Not produced by Parse or by records; written as an array of byte values.
            out += '[';
            bool first = true;
            for (std::uint8_t byte : value.get_binary()) {
                if (!first) out += ',';
                first = false;
                AppendInteger(out, static_cast<unsigned>(byte));
            }
            out += ']';
            break;
        }
    }
}

// True when brackets nest deeper than MAX_DEPTH outside strings (guards the recursive walks over
// a parsed document: Dump, records, destruction).
bool TooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > MAX_DEPTH) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

}  // namespace

void TextWriter::BeforeValue() {
    if (afterKey) {
        afterKey = false;
        return;
    }
    if (!firstInScope.empty()) {
        if (!firstInScope.back()) text += ',';
        firstInScope.back() = false;
    }
}

TextWriter& TextWriter::BeginObject() {
    BeforeValue();
    text += '{';
    firstInScope.push_back(true);
    return *this;
}

TextWriter& TextWriter::EndObject() {
    text += '}';
    if (!firstInScope.empty()) firstInScope.pop_back();
    return *this;
}

TextWriter& TextWriter::BeginArray() {
    BeforeValue();
    text += '[';
    firstInScope.push_back(true);
    return *this;
}

TextWriter& TextWriter::EndArray() {
    text += ']';
    if (!firstInScope.empty()) firstInScope.pop_back();
    return *this;
}

TextWriter& TextWriter::Key(std::string_view name) {
    BeforeValue();
    AppendString(text, name, ascii);
    text += ':';
    afterKey = true;
    return *this;
}

TextWriter& TextWriter::Integer(long long value) {
    BeforeValue();
    AppendInteger(text, value);
    return *this;
}

TextWriter& TextWriter::Float(double value) {
    BeforeValue();
    AppendFloat(text, value);
    return *this;
}

TextWriter& TextWriter::Bool(bool value) {
    BeforeValue();
    text += value ? "true" : "false";
    return *this;
}

TextWriter& TextWriter::String(std::string_view utf8) {
    BeforeValue();
    AppendString(text, utf8, ascii);
    return *this;
}

std::string Dump(const Value& value, bool asciiOnly) {
    std::string out;
    AppendValue(out, value, asciiOnly);
    return out;
}

std::optional<Value> Parse(std::string_view text) {
    if (TooDeep(text)) return std::nullopt;
    try {
        Value value = Value::parse(text.begin(), text.end(), nullptr, /*allow_exceptions=*/false);
        if (value.is_discarded()) return std::nullopt;
        return value;
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

namespace Detail {

bool ReadContext::Fail(std::string_view what) {
    error.clear();
    for (const Step& step : path) {
        if (step.key) {
            if (!error.empty()) error += '.';
            error += step.key;
        } else if (step.index >= 0) {
            error += '[' + std::to_string(step.index) + ']';
        } else {
            error += "[\"" + step.mapKey + "\"]";
        }
    }
    if (!error.empty()) error += ": ";
    error += what;
    return false;
}

bool ReadBool(const Value& j, bool& out, ReadContext& ctx) {
    if (!j.is_boolean()) return ctx.Fail("expected a boolean");
    out = j.get<bool>();
    return true;
}

bool ReadInteger(const Value& j, long long minimum, unsigned long long maximum, long long& outSigned,
                 unsigned long long& outUnsigned, bool& isUnsigned, ReadContext& ctx) {
    if (j.is_number_unsigned()) {
        const auto u = j.get<std::uint64_t>();
        if (u > maximum) return ctx.Fail("integer out of range");
        outUnsigned = u;
        isUnsigned = true;
        return true;
    }
    if (j.is_number_integer()) {
        const auto s = j.get<std::int64_t>();
        if (s < minimum || (s > 0 && static_cast<unsigned long long>(s) > maximum))
            return ctx.Fail("integer out of range");
        outSigned = s;
        isUnsigned = false;
        return true;
    }
    if (j.is_number_float()) {
        const double d = j.get<double>();
        if (!std::isfinite(d) || d != std::trunc(d)) return ctx.Fail("expected an integer");
        if (d >= 0) {
            if (d >= 18446744073709551616.0) return ctx.Fail("integer out of range");
            const auto u = static_cast<unsigned long long>(d);
            if (u > maximum) return ctx.Fail("integer out of range");
            outUnsigned = u;
            isUnsigned = true;
        } else {
            if (d < -9223372036854775808.0) return ctx.Fail("integer out of range");
            const auto s = static_cast<long long>(d);
            if (s < minimum) return ctx.Fail("integer out of range");
            outSigned = s;
            isUnsigned = false;
        }
        return true;
    }
    return ctx.Fail("expected an integer");
}

bool ReadFloating(const Value& j, double& out, ReadContext& ctx) {
    if (!j.is_number()) return ctx.Fail("expected a number");
    out = j.get<double>();
    return true;
}

bool ReadString(const Value& j, std::string& out, ReadContext& ctx) {
    if (!j.is_string()) return ctx.Fail("expected a string");
    out = j.get_ref<const std::string&>();
    return true;
}

void ThrowRecordError(const std::string& message) { throw RecordError(message); }

}  // namespace Detail
}  // namespace Engine::Json
