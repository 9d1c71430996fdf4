// Writes plovrin's manual pages, one per command, into the folder given:
//   plovrin-man-pages <folder>
// The build runs it (src/CMakeLists.txt) and installs what it writes into share/man/man1.
#include <filesystem>
#include <iostream>
#include <set>
#include <sstream>
#include <system_error>

#include "cli/man.h"
#include "cmd/commands.h"
#include "frame/app.h"
#include "platform/platform.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::cerr << "usage: plovrin-man-pages <folder>\n";
    return 2;
  }
  const std::string folder = argv[1];
  std::istringstream in;
  std::ostringstream out;
  std::ostringstream err;
  // The pages describe the program as it is built, not as this machine's environment sets it up.
  plovrin::App app(in, out, err, [](std::string_view) { return std::string(); });
  auto root = plovrin::NewRootCommand(app);
  plovrin::cli::ManHeader header;
  header.source = "plovrin " + app.Version;
  header.manual = "Plovrin Manual";

  std::set<std::string> written;
  for (const auto& page : plovrin::cli::manPages(*root, header)) {
    const std::string file = page.name + "." + header.section;
    auto saved = plovrin::platform::replaceFile(folder + "/" + file, page.text, 0644, 0755);
    if (!saved) {
      std::cerr << "plovrin-man-pages: " << saved.error().message() << "\n";
      return 1;
    }
    written.insert(file);
  }
  // Pages of commands that are gone would otherwise be installed with the rest.
  std::error_code failed;
  for (std::filesystem::directory_iterator it(folder, failed), end; !failed && it != end;
       it.increment(failed)) {
    const std::string name = it->path().filename().string();
    if (name.starts_with("plovrin") && name.ends_with("." + header.section) && !written.count(name)) {
      std::filesystem::remove(it->path(), failed);
    }
  }
  return 0;
}
