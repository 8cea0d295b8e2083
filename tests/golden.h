#pragma once
// The one comparison with a golden file, for every test that checks a
// picture or a line of expected output against a file in tests/data.
//
// ENGINE_UPDATE_GOLDEN=1 in the environment rewrites the golden files from
// what the test produced (pictures and replay summary lines alike) and the
// comparison passes; commit the rewritten files with a message saying why
// they moved.
//
// On a mismatch the helper writes, under <build>/golden-out/, the actual
// picture as NAME.actual.png and a difference picture as NAME.diff.png (the
// golden dimmed to a quarter, every differing pixel in full red), and the
// failure message names the first differing pixel, its golden and actual
// colours and how many pixels differ.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "platform/gs/gs.h"

namespace golden {

// True when ENGINE_UPDATE_GOLDEN asks for the goldens to be rewritten.
bool Updating();

// Where mismatch output goes (created on first use).
std::string OutputDir();

// `actual` against the PNG at goldenPath (absolute, or relative to the
// source tree's tests/data/).
::testing::AssertionResult MatchesPicture(const platform::gs::Picture& actual,
                                          const std::string& goldenPath);

// `actual` against the whole text of the file at goldenPath (same rules).
::testing::AssertionResult MatchesText(const std::string& actual, const std::string& goldenPath);

// `actual` against the bytes of the file at goldenPath (same rules); the
// message names the first differing byte.
::testing::AssertionResult MatchesBytes(const std::vector<std::uint8_t>& actual, const std::string& goldenPath);

// The first picture in which two pictures differ, for messages: "pixel
// (x, y): golden RRGGBBAA actual RRGGBBAA; N pixels differ", or "" when
// equal. Pictures of different sizes: says so.
std::string FirstDifference(const platform::gs::Picture& golden, const platform::gs::Picture& actual);

}  // namespace golden
