#pragma once

#include <cstddef>
#include <cstdint>

// What libFuzzer calls; it declares them in no header of its own.
extern "C" int LLVMFuzzerInitialize (int* argc, char*** argv);
extern "C" int LLVMFuzzerTestOneInput (const std::uint8_t* data, std::size_t size);
