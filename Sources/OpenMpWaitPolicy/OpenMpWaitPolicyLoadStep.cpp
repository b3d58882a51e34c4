// Nothing of its own: a step between the program and the library that
// chooses the OpenMP waiting policy, which puts that library deeper in the
// dynamic loader's order (see CMakeLists.txt).
