// Reading a whole file into memory, for tests that compare small files such as the bundled
// examples with what a program answers.
#pragma once

#include <filesystem>
#include <string>

namespace test_support {

// The bytes of the file at `path`, unchanged; empty when it cannot be opened.
std::string file_contents(const std::filesystem::path& path);

}  // namespace test_support
