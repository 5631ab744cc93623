// Conformance cases for the processor core: one recorded instruction of the
// real MC68000 (state before, state after, bus transactions), the rules that
// set aside or relax the cases where this core deliberately behaves
// differently from the chip, and the comparison of a result with a case.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "m68k-conformance-json.h"

struct ProcessorRecord {
    uint32_t d[8];
    uint32_t a[7];  // A0-A6; A7 is whichever of usp/ssp S selects
    uint32_t usp, ssp;
    uint16_t sr;
    uint32_t pc;
    uint16_t prefetch[2];
    std::vector<std::pair<uint32_t, uint8_t>> ram;
};

struct BusTransaction {
    char kind;      // 'r' read, 'w' write, 't' read-modify-write, 'n' idle
    bool word;      // ".w" (otherwise ".b")
    uint32_t address;
    uint32_t value;
};

struct ConformanceCase {
    std::string name;
    ProcessorRecord initial, final;
    std::vector<BusTransaction> transactions;
};

// Fills c from one element of a test file; false with a message when a
// field is missing or out of range.
bool case_from_json(const JsonValue& v, ConformanceCase& c, std::string& error);

// "ASR.b" from ".../ASR.b.json.gz": the operation (and size) a file holds.
std::string file_operation(const std::string& path);

// Rules 1-5 set a case aside; 6-9 relax the comparison; 10 compares the PC
// modulo 2^24 and applies to every case.
constexpr int RULE_COUNT = 10;

struct CaseVerdict {
    int excluded_by = 0;          // 1..5, or 0 when the case is run
    bool applied[RULE_COUNT + 1] = {};  // rules 6-9 whose condition held
    uint16_t sr_ignore = 0;       // SR bits left out of the comparison
    bool stacked_sr = false;      // also relax the stacked SR's low byte
    uint32_t stacked_sr_address = 0;
    uint8_t stacked_sr_ignore = 0;
};

// True when the case's bus transactions fetch vector `vector` (two adjacent
// word reads of 4v and 4v+2, ignoring idle cycles) and the final PC is the
// long they read: the chip took that exception.
bool took_vector(const ConformanceCase& c, uint32_t vector);

// Applies the rules in order; `operation` is file_operation of the case's file.
CaseVerdict classify_case(const std::string& operation, const ConformanceCase& c);

// What the core under test left behind.
struct ProcessorResult {
    uint32_t d[8];
    uint32_t a[7];
    uint32_t usp, ssp;
    uint16_t sr;
    uint32_t pc;
};

// One line per differing field ("d3 expected 0x... got 0x..."), empty when
// the result matches; read_byte gives the memory contents after the run.
std::vector<std::string> compare_case(const ConformanceCase& c, const CaseVerdict& verdict,
                                      const ProcessorResult& r, uint8_t (*read_byte)(uint32_t));
