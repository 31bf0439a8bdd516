# VN_SANITIZE: "" (none), "asan" (AddressSanitizer + UndefinedBehaviorSanitizer) or "tsan".
set(VN_SANITIZE "" CACHE STRING "Sanitizer build: asan or tsan")
option(VN_FUZZ "Build the libFuzzer targets (needs clang)" OFF)

if(VN_SANITIZE STREQUAL "asan")
    add_compile_options(-fsanitize=address,undefined -fno-omit-frame-pointer -fno-sanitize-recover=undefined)
    add_link_options(-fsanitize=address,undefined)
elseif(VN_SANITIZE STREQUAL "tsan")
    add_compile_options(-fsanitize=thread -fno-omit-frame-pointer)
    add_link_options(-fsanitize=thread)
elseif(NOT VN_SANITIZE STREQUAL "")
    message(FATAL_ERROR "VN_SANITIZE must be empty, asan or tsan")
endif()

# Under the fuzz preset every library carries libFuzzer's coverage instrumentation, so the
# fuzz targets are guided by the code they exercise and not only by their own entry file.
if(VN_FUZZ)
    add_compile_options(-fsanitize=fuzzer-no-link)
endif()

# LeakSanitizer suppressions for leaks inside system libraries (see the file for reasons).
set(VN_LSAN_SUPPRESSIONS ${CMAKE_SOURCE_DIR}/cmake/lsan.supp)
