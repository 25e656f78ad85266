// Sample data for the kit's tests: the kinds of input an archive holds.
#pragma once

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

using Sample = std::pair<std::string, std::vector<uint8_t>>;

std::vector<uint8_t> RandomBytes(std::size_t size, uint32_t seed);
std::vector<uint8_t> SampleText(std::size_t size, uint32_t seed);

// Empty, one byte, runs, text, random bytes, records, one mebibyte of all of
// them mixed.
std::vector<Sample> TestCorpus();

// Random bytes whose opening recurs exactly `distance` bytes later, so the
// best match reaches back exactly that far.
std::vector<uint8_t> FarRepeat(unsigned distance);
