// Finding the line of a place in a JSON document.
#include "formats/json_lines.h"

#include <cctype>

#include <nlohmann/json.hpp>

namespace nvqdb {

namespace {

// The source's bytes, read in blocks, with the line of the byte last taken
// counted only when asked.
class LineCountingBuffer : public std::streambuf {
 public:
  explicit LineCountingBuffer(std::istream& in) : in_(in) {}
  // Counts on from where the last count stopped: every byte is counted once.
  int line() {
    for (; counted_ < gptr(); ++counted_) lines_ += *counted_ == '\n';
    return lines_ + 1;
  }

 protected:
  int_type underflow() override {
    for (; counted_ < egptr(); ++counted_) lines_ += *counted_ == '\n';
    in_.read(block_, sizeof block_);
    const std::streamsize got = in_.gcount();
    setg(block_, block_, block_ + got);
    counted_ = block_;
    return got > 0 ? traits_type::to_int_type(block_[0]) : traits_type::eof();
  }

 private:
  std::istream& in_;
  char block_[65536];
  const char* counted_ = nullptr;  // bytes before it are counted
  int lines_ = 0;
};

struct Stop {};  // thrown by a callback to end the read early

}  // namespace

bool scan_json(std::istream& source, std::string_view array_key,
               const std::function<void(const std::string& where, nlohmann::json& element)>& on_element,
               const std::function<void(const std::string& key, nlohmann::json& value)>& on_top,
               bool* array_found, std::vector<std::string>* errors) {
  LineCountingBuffer buffer(source);
  std::istream in(&buffer);
  using Event = nlohmann::json::parse_event_t;
  std::string key;        // the current key of the top-level object
  bool in_array = false;  // inside the array under array_key
  size_t index = 0;       // the element being read
  int element_line = 0;
  bool top_is_object = false;
  *array_found = false;
  auto where = [&](int line) {
    return "entry " + std::to_string(index + 1) + " (line " + std::to_string(line) + ")";
  };
  auto callback = [&](int depth, Event event, nlohmann::json& parsed) -> bool {
    if (depth == 0) {
      if (event == Event::object_start) top_is_object = true;
      if (event == Event::array_start || (event == Event::value && !top_is_object)) throw Stop{};
      return event != Event::object_end;  // the whole object is not kept
    }
    if (depth == 1) {
      if (event == Event::key) {
        key = parsed.get<std::string>();
        return true;
      }
      if (event == Event::array_start && key == array_key) {
        in_array = *array_found = true;
        return true;
      }
      if (event == Event::array_end && in_array) {
        in_array = false;
        return false;
      }
      if (event == Event::value || event == Event::object_end || event == Event::array_end) {
        on_top(key, parsed);
        return false;
      }
      return true;
    }
    if (depth == 2 && in_array) {
      if (event == Event::object_start || event == Event::array_start) {
        element_line = buffer.line();
        return true;
      }
      if (event == Event::value || event == Event::object_end || event == Event::array_end) {
        if (event == Event::value) element_line = buffer.line();
        on_element(where(element_line), parsed);
        ++index;
        return false;
      }
    }
    // What lies deeper in other values of the top-level object is not kept.
    if (!in_array && (event == Event::value || event == Event::object_end || event == Event::array_end))
      return false;
    return true;
  };
  try {
    nlohmann::json ignored = nlohmann::json::parse(in, callback);
    (void)ignored;
    return true;
  } catch (const Stop&) {
    return true;  // not an object: nothing under array_key
  } catch (const nlohmann::json::parse_error&) {
    errors->push_back("line " + std::to_string(buffer.line()) + ": not valid JSON");
  } catch (const nlohmann::json::exception& e) {
    const int line = buffer.line();
    const std::string place = in_array ? where(line) : "line " + std::to_string(line);
    if (e.id == 406) {
      // "number overflow parsing '1E400'": the number as written.
      const std::string text = e.what();
      const size_t open = text.find('\''), close = text.rfind('\'');
      const std::string number =
          open != std::string::npos && close > open ? text.substr(open + 1, close - open - 1) : "";
      errors->push_back(place + ": the number " + number + " is out of range");
    } else {
      errors->push_back(place + ": not readable JSON (" + e.what() + ")");
    }
  }
  return false;
}

}  // namespace nvqdb
