// The translation unit the benchmarks' shared precompiled headers are built
// with (bench/CMakeLists.txt): it holds no code of its own.
