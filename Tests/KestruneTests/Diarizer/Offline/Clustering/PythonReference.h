#pragma once

#include "Support/TemporaryTestFolder.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>

namespace kestrune::test {

// Runs `script` with the system's python3, `input` on its standard input,
// and returns what it printed; nothing when python3 (or a module the script
// imports) is missing or the script fails.
inline std::optional<std::string> runPythonReference(const std::string& script,
                                                     const std::string& input) {
    const std::filesystem::path folder = temporaryTestFolder("python");
    std::filesystem::remove_all(folder);
    std::filesystem::create_directories(folder);
    std::ofstream(folder / "reference.py") << script;
    std::ofstream(folder / "input.txt") << input;
    const std::string command = "/usr/bin/python3 '" + (folder / "reference.py").string() +
                                "' < '" + (folder / "input.txt").string() + "' > '" +
                                (folder / "output.txt").string() + "' 2> '" +
                                (folder / "error.txt").string() + "'";
    const int status = std::system(command.c_str());
    std::stringstream output;
    output << std::ifstream(folder / "output.txt").rdbuf();
    std::filesystem::remove_all(folder);
    if (status != 0) {
        return std::nullopt;
    }
    return output.str();
}

} // namespace kestrune::test
