// The report 64 bytes at a time: bit masks of each block's blanks, the cubes of
// its space runs and its words packed without their blanks, so that long
// stretches of both files are checked with no work per word. Each fast form has
// a plain one beside it, which the tests hold it to.
#pragma once

#include <cstdint>

namespace checker {

/// Bit i of each mask describes byte i of a 64-byte block.
struct BlockMasks {
  std::uint64_t blanks = 0;  // 9, 10, 13 and 32
  std::uint64_t spaces = 0;  // 32
  std::uint64_t breaks = 0;  // 10 and 13
  std::uint64_t odd = 0;     // bytes below 32 that are not blanks, the end mark 26 among them
  bool operator==(const BlockMasks&) const = default;
};

/// True where this processor runs the block forms (AVX2, BMI1 and BMI2, LZCNT, POPCNT).
bool BlockFormsRun();

/// The masks of p[0..63].
BlockMasks ClassifyBlock(const unsigned char* p);
BlockMasks ClassifyBlockPlain(const unsigned char* p);

/// The sum of gap³ over the runs of spaces and tabs inside one block, each run
/// cut at the block's edges (`runs` = spaces and tabs, `spaces` within it).
std::uint64_t CubesInBlock(std::uint64_t runs, std::uint64_t spaces);
std::uint64_t CubesInBlockPlain(std::uint64_t runs, std::uint64_t spaces);

/// Copies the bytes of p[0..63] whose bit is set in `keep` to `to`, in order,
/// each byte of 32 or below as a space; returns how many. The fast form reads
/// up to p[128] and may write up to to[127] (the plain one to[63]) past them.
unsigned PackBlock(const unsigned char* p, std::uint64_t keep, unsigned char* to);
unsigned PackBlockPlain(const unsigned char* p, std::uint64_t keep, unsigned char* to);

}  // namespace checker
