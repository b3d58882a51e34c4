// Compiles TorchScript source into a saved module:
//   kestrune-torchscript-compiler <source file> <model.pt>
// Prints LibTorch's message and exits with 1 when the source does not compile
// or the module cannot be written.

// LibTorch comes first: its headers must see no macros defined by others.
#include <torch/script.h>

#include <fstream>
#include <iostream>
#include <sstream>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: kestrune-torchscript-compiler <source file> <model.pt>\n";
        return 2;
    }
    std::ifstream sourceFile(argv[1]);
    std::stringstream source;
    source << sourceFile.rdbuf();
    if (!sourceFile) {
        std::cerr << "cannot read " << argv[1] << '\n';
        return 1;
    }
    try {
        torch::jit::Module module("TestModel");
        module.define(source.str());
        module.save(argv[2]);
    } catch (const c10::Error& error) {
        std::cerr << error.what_without_backtrace() << '\n';
        return 1;
    } catch (const std::exception& error) {
        // Compilation errors (torch::jit::ErrorReport) are not c10::Errors.
        std::cerr << error.what() << '\n';
        return 1;
    }
    return 0;
}
