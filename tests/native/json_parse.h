// A strict JSON reader for tests of what discctl prints with --json: RFC 8259 grammar, no
// extensions (no trailing commas, no comments, no bare words), one value per text.
#pragma once

#include <cctype>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace vrx::testing {

// Holds one parsed JSON value and the recursive-descent reader that builds it from a text. The
// type tells which of the value's members is meaningful; the others keep their defaults. ParseJson
// hands the text to a Reader, whose single position moves forward through mutually recursive
// methods, one per kind of value. A false from one of them ends the whole parse, so a partly
// filled value does not reach the caller.
struct Json {
    enum class Type { Null, Bool, Number, String, Array, Object } type = Type::Null;
    bool boolean = false;
    double number = 0;
    std::string string;
    std::vector<Json> array;
    std::map<std::string, Json> object;

    bool Has(const std::string& key) const { return type == Type::Object && object.count(key) != 0; }
    // A missing key throws std::out_of_range, as does a value that is not an object, since its map
    // is empty.
    const Json& operator[](const std::string& key) const { return object.at(key); }
};

namespace json_detail {

class Reader {
public:
    explicit Reader(const std::string& text) : s_(text) {}

    std::optional<Json> Document() {
        Json v;
        if (!Value(v)) return std::nullopt;
        Blank();
        // Only blanks may follow the value: "1 2" stops at the 2 and gives nullopt.
        if (i_ != s_.size()) return std::nullopt;
        return v;
    }

private:
    void Blank() {
        while (i_ < s_.size() && (s_[i_] == ' ' || s_[i_] == '\t' || s_[i_] == '\n' || s_[i_] == '\r')) ++i_;
    }
    // Skips blanks first, even when the character then turns out to be another one; the position
    // does not go back over them.
    bool Eat(char c) {
        Blank();
        if (i_ < s_.size() && s_[i_] == c) {
            ++i_;
            return true;
        }
        return false;
    }
    bool Word(const char* w) {
        const std::string word(w);
        // Near the end of the text compare sees fewer characters, so "tru" differs from "true" and
        // is refused without reading past the end.
        if (s_.compare(i_, word.size(), word) != 0) return false;
        i_ += word.size();
        return true;
    }
    bool Value(Json& v) {
        // Bounds the recursion: 64 values may be nested in each other, the 65th is refused. The
        // early returns leave the count raised, which is harmless because a failure ends the
        // parse.
        if (++depth_ > 64) return false;
        Blank();
        if (i_ >= s_.size()) return false;
        bool ok;
        const char c = s_[i_];
        if (c == '{') ok = Object(v);
        else if (c == '[') ok = Array(v);
        else if (c == '"') {
            v.type = Json::Type::String;
            ok = String(v.string);
        } else if (c == 't' || c == 'f') {
            v.type = Json::Type::Bool;
            v.boolean = c == 't';
            ok = Word(c == 't' ? "true" : "false");
        } else if (c == 'n') {
            ok = Word("null");
        } else {
            ok = Number(v);
        }
        --depth_;
        return ok;
    }
    bool Object(Json& v) {
        v.type = Json::Type::Object;
        ++i_;
        if (Eat('}')) return true;
        // After a comma a key must follow, so {"a":1,} fails at the closing brace.
        do {
            Blank();
            std::string key;
            if (i_ >= s_.size() || s_[i_] != '"' || !String(key) || !Eat(':')) return false;
            if (v.object.count(key)) return false;  // a key twice is a fault of ours
            if (!Value(v.object[key])) return false;
        } while (Eat(','));
        return Eat('}');
    }
    bool Array(Json& v) {
        v.type = Json::Type::Array;
        ++i_;
        if (Eat(']')) return true;
        do {
            v.array.emplace_back();
            // After a comma this meets the bracket in [1,] and falls through to Number, which
            // refuses it.
            if (!Value(v.array.back())) return false;
        } while (Eat(','));
        return Eat(']');
    }
    bool String(std::string& out) {
        ++i_;
        while (i_ < s_.size()) {
            const unsigned char c = static_cast<unsigned char>(s_[i_++]);
            if (c == '"') return true;
            // Control characters must be escaped; a raw line break inside a string is refused.
            if (c < 0x20) return false;
            if (c != '\\') {
                out += static_cast<char>(c);
                continue;
            }
            if (i_ >= s_.size()) return false;
            const char e = s_[i_++];
            switch (e) {
                case '"': case '\\': case '/': out += e; break;
                case 'b': out += '\b'; break;
                case 'f': out += '\f'; break;
                case 'n': out += '\n'; break;
                case 'r': out += '\r'; break;
                case 't': out += '\t'; break;
                case 'u': {
                    if (i_ + 4 > s_.size()) return false;
                    unsigned code = 0;
                    for (int k = 0; k < 4; ++k) {
                        const char h = s_[i_++];
                        if (!std::isxdigit(static_cast<unsigned char>(h))) return false;
                        code = code * 16 + static_cast<unsigned>(std::isdigit(static_cast<unsigned char>(h)) ? h - '0' : (std::tolower(h) - 'a' + 10));
                    }
                    out += code < 0x80 ? static_cast<char>(code) : '?';
                    break;
                }
                default: return false;
            }
        }
        return false;
    }
    bool Number(Json& v) {
        const std::size_t start = i_;
        if (i_ < s_.size() && s_[i_] == '-') ++i_;
        if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
        // A leading zero stands alone. In 01 the number ends after the 0 and the 1 is left for the
        // caller, which finds no comma, bracket or end there and refuses the text.
        if (s_[i_] == '0') ++i_;
        else while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        if (i_ < s_.size() && s_[i_] == '.') {
            ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        if (i_ < s_.size() && (s_[i_] == 'e' || s_[i_] == 'E')) {
            ++i_;
            if (i_ < s_.size() && (s_[i_] == '+' || s_[i_] == '-')) ++i_;
            if (i_ >= s_.size() || !std::isdigit(static_cast<unsigned char>(s_[i_]))) return false;
            while (i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_]))) ++i_;
        }
        v.type = Json::Type::Number;
        v.number = std::stod(s_.substr(start, i_ - start));
        return true;
    }

    // A reference, not a copy: the text must outlive the Reader, as it does in ParseJson.
    const std::string& s_;
    std::size_t i_ = 0;
    int depth_ = 0;
};

}  // namespace json_detail

// The value of a whole text, or nullopt when the text is not exactly one JSON value.
inline std::optional<Json> ParseJson(const std::string& text) { return json_detail::Reader(text).Document(); }

}  // namespace vrx::testing
