// A bare host for the category and question-store tests: the runtime
// started on a fresh temporary host directory with its clock at
// 2026-12-22 12:00:00 local time, and helpers to put and read files there.
#ifndef NV_TESTS_STORE_TEST_TRCAT_HOST_H_
#define NV_TESTS_STORE_TEST_TRCAT_HOST_H_

#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string>

#include "runtime/nvrt.h"

class CatHost {
 public:
  CatHost() {
    char pattern[] = "/tmp/nv_cat_XXXXXX";
    if (mkdtemp(pattern) == nullptr) throw std::runtime_error("mkdtemp");
    dir_ = pattern;
    nvrt::Settings settings;
    settings.dir = dir_;
    std::string error;
    if (!nvrt::start(settings, &front_end_, &error)) throw std::runtime_error(error);
    std::tm moment{};
    moment.tm_year = 2026 - 1900;
    moment.tm_mon = 11;
    moment.tm_mday = 22;
    moment.tm_hour = 12;
    moment.tm_isdst = -1;
    nvrt::set_clock(static_cast<int64_t>(std::mktime(&moment)) * 1000);
  }
  ~CatHost() {
    nvrt::shutdown();
    std::error_code ignored;
    std::filesystem::remove_all(dir_, ignored);
  }
  CatHost(const CatHost&) = delete;
  CatHost& operator=(const CatHost&) = delete;

  std::string path(const std::string& name) const { return dir_ + "/" + name; }
  bool exists(const std::string& name) const { return std::filesystem::exists(path(name)); }

  std::string read(const std::string& name) const {
    std::ifstream in(path(name), std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  void write(const std::string& name, const std::string& bytes) const {
    std::ofstream out(path(name), std::ios::binary | std::ios::trunc);
    out << bytes;
  }
  // The diagnostic log as written so far ("" when there is none).
  std::string log() const { return read("NV_LOG.LOG"); }

 private:
  struct Quiet : nvrt::FrontEnd {
    void send(int, std::string_view) override {}
  };
  Quiet front_end_;
  std::string dir_;
};

#endif  // NV_TESTS_STORE_TEST_TRCAT_HOST_H_
