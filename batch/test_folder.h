// A scratch folder for tests that need real files; removed with everything
// in it when the object goes.
#ifndef QUILLFERN_BATCH_TEST_FOLDER_H_
#define QUILLFERN_BATCH_TEST_FOLDER_H_

#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <string_view>
#include <system_error>

namespace quillfern {

class TestFolder {
 public:
  TestFolder() {
    std::random_device random;
    const auto tag = (std::uint64_t{random()} << 32) | random();
    path_ = std::filesystem::temp_directory_path() /
            ("quillfern-test-" + std::to_string(tag));
    std::filesystem::create_directories(path_);
  }
  ~TestFolder() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
  }
  TestFolder(const TestFolder&) = delete;
  TestFolder& operator=(const TestFolder&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::string str() const { return path_.string(); }

  // Writes "bytes" to "relative" below the folder, making folders as needed.
  std::filesystem::path Write(const std::string& relative,
                              std::string_view bytes) const {
    const std::filesystem::path file = path_ / relative;
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    return file;
  }

 private:
  std::filesystem::path path_;
};

inline std::string ReadBytes(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace quillfern

#endif  // QUILLFERN_BATCH_TEST_FOLDER_H_
