// Syntax colours: runs of token kinds from the parser's colouring records.
#pragma once

#include <cstdint>
#include <list>
#include <vector>

#include "interpreter/Parser.h"

struct TColourRun {
  int Start;
  int Length;
  int Kind;
  bool operator==(const TColourRun&) const = default;
};

// The runs of a text of the given length: each record starts a run of its kind that ends where
// the next one starts; text before the first record takes the first record's kind. No runs
// without records. Positions beyond the text are clipped; empty runs are left out.
std::vector<TColourRun> BuildColourRuns(const std::vector<TolvoParser::TCodePosInfo>& records,
                                        int textLength);

// One kind per character (0xFF where no run covers it).
std::vector<uint8_t> KindsPerCharacter(const std::vector<TColourRun>& runs, int textLength);

// The kinds of the characters of a page of length characters straight from the records of its
// text of textLength characters: KindsPerCharacter(BuildColourRuns(records, textLength), length)
// in one pass, for the colouring after each edit.
std::vector<uint8_t> KindsOfRecords(const std::vector<TolvoParser::TCodePosInfo>& records,
                                    int textLength, int length);

// The colour of a token kind (a TolvoParser::TCodeKind) as 0xRRGGBB; black for any other number.
uint32_t KindColour(int kind);
