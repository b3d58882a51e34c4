# Read by ctest after every suite is listed (see Tests/CMakeLists.txt): the
# suites the sanitizer run (scripts/test.sh --sanitize) leaves out, each for
# its reason. The label names nothing ctest does not know of.

# Reads glibc's own heap (mallinfo2, its fast bins), which the address
# sanitizer replaces with its own allocator.
set_tests_properties(HeapTuningTest PROPERTIES LABELS not-under-sanitizers)

# Asks for a tensor of 16 TB to see it refused; the address sanitizer ends
# the process on such a request instead of letting it fail.
set_tests_properties(StyleTTS2GlueOpsTests PROPERTIES LABELS not-under-sanitizers)
