#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace vuzad {

// One JSON object on one line, built field by field in the order given.
class JsonObject {
public:
    JsonObject& add(std::string_view key, std::string_view text);
    JsonObject& add(std::string_view key, const char* text) { return add(key, std::string_view(text)); }
    JsonObject& add(std::string_view key, int64_t number);
    JsonObject& add(std::string_view key, uint64_t number);
    JsonObject& add(std::string_view key, int number) { return add(key, static_cast<int64_t>(number)); }
    JsonObject& add(std::string_view key, bool value);
    // A number with up to 17 significant digits; null when it is not finite.
    JsonObject& addReal(std::string_view key, long double value);
    JsonObject& addNumbers(std::string_view key, const std::vector<int64_t>& numbers);
    JsonObject& addObjects(std::string_view key, const std::vector<JsonObject>& objects);
    std::string text() const { return "{" + fields_ + "}"; }

private:
    void key(std::string_view name);
    std::string fields_;
};

// A string as a JSON string, quotes included. Bytes that are not UTF-8
// (a file name may hold any) become U+FFFD, so the output stays valid JSON.
std::string jsonString(std::string_view bytes);

}  // namespace vuzad
