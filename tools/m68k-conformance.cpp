// m68k-conformance FILE|DIR...: runs recorded single-instruction cases of the
// real MC68000 against this emulator's processor core, linked to a flat
// memory in place of the calculator's memory map.
#include <dirent.h>
#include <sys/stat.h>
#include <zlib.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "cpu/cpu.h"
#include "flatmem.h"
#include "m68k-conformance-rules.h"

namespace {

// Tallies for one file, or for the whole run once add() has summed them. A case set aside counts
// only under its rule, neither as passed nor as failed, while a case that runs may count under
// several of rules 6-10. rule[0] stays unused so that the index is the rule number.
struct Counts {
    uint64_t passed = 0, failed = 0;
    uint64_t rule[RULE_COUNT + 1] = {};
    void add(const Counts& o) {
        passed += o.passed;
        failed += o.failed;
        for (int i = 1; i <= RULE_COUNT; i++) rule[i] += o.rule[i];
    }
};

// expected[i] means something only where expect_rule[i] is set, which lets a caller demand a count
// of exactly 0.
struct Options {
    bool rules_only = false;
    bool expect_rules = false;
    uint64_t expected[RULE_COUNT + 1] = {};
    bool expect_rule[RULE_COUNT + 1] = {};
};

// Unpacks a whole file into out. zlib passes through data without a gzip header unchanged, so
// plain .json files take the same path.
bool read_gz(const std::string& path, std::string& out) {
    gzFile f = gzopen(path.c_str(), "rb");
    if (!f) return false;
    gzbuffer(f, 1 << 17);
    out.clear();
    char buf[1 << 16];
    int n;
    while ((n = gzread(f, buf, sizeof buf)) > 0) out.append(buf, static_cast<size_t>(n));
    // gzread gives 0 at the end of the data and a negative number on an error, so the last n tells
    // the two apart.
    bool ok = n == 0;
    gzclose(f);
    return ok;
}

// Addresses written for the current case, cleared again before the next so
// the 16 MiB memory need not be wiped each time.
std::vector<uint32_t> touched;

// Wraps the address to 24 bits and notes it for clear_touched. An address noted twice does no
// harm, since it is just zeroed twice.
void poke(uint32_t address, uint8_t value) {
    address &= 0xFFFFFF;
    flat_memory[address] = value;
    touched.push_back(address);
}

void clear_touched() {
    for (uint32_t a : touched) flat_memory[a] = 0;
    touched.clear();
}

// Passed to compare_case as its read_byte; wraps addresses the same way poke does.
uint8_t peek(uint32_t address) { return flat_memory[address & 0xFFFFFF]; }

bool end_stop_wait() { return true; }

// Loads the initial state, executes one step and copies the registers into r. Memory is left as
// the instruction made it, because compare_case still has to read it; the caller clears it
// afterwards.
void run_case(const ConformanceCase& c, ProcessorResult& r) {
    const ProcessorRecord& in = c.initial;
    // The two prefetched words are put in memory at the PC, high byte first: 0x1234 at 0xC00
    // becomes 0x12 at 0xC00 and 0x34 at 0xC01.
    for (int i = 0; i < 2; i++) {
        uint32_t at = in.pc + 2 * static_cast<uint32_t>(i);
        poke(at, static_cast<uint8_t>(in.prefetch[i] >> 8));
        poke(at + 1, static_cast<uint8_t>(in.prefetch[i]));
    }
    // Comes after the prefetch words, so a byte listed in ram wins where both cover the same
    // address.
    for (const auto& [address, value] : in.ram) poke(address, value);
    // Addresses only the final state lists are where the instruction writes.
    for (const auto& e : c.final.ram) touched.push_back(e.first & 0xFFFFFF);

    // Each case starts on the processor as at start-up; the STOP wait ends
    // at once, so a STOP case runs as the one instruction it is.
    cpu_state_reset();
    cpu_wait_hook = end_stop_wait;
    std::memcpy(cpu.d, in.d, sizeof cpu.d);
    // Sized by in.a, which has only A0-A6; A7 is filled in below from the stack pointer that S
    // selects.
    std::memcpy(cpu.a, in.a, sizeof in.a);
    // With s already equal to the new S bit, apply_sr exchanges no stacks.
    uint8_t s = in.sr >> 13 & 1;
    cpu.s = s;
    // With SR 0x2700, s is 1: A7 takes the SSP and other_sp holds the USP.
    cpu.a[7] = s ? in.ssp : in.usp;
    cpu.other_sp = s ? in.usp : in.ssp;
    cpu.sr = in.sr;
    apply_sr();
    set_pc(in.pc & 0xFFFFFF);

    cpu_step();

    make_sr();
    std::memcpy(r.d, cpu.d, sizeof r.d);
    std::memcpy(r.a, cpu.a, sizeof r.a);
    // The step may have changed S, for example by taking an exception, so the stacks are told
    // apart by cpu.s as it is now and not by the s used for loading.
    r.ssp = cpu.s ? cpu.a[7] : cpu.other_sp;
    r.usp = cpu.s ? cpu.other_sp : cpu.a[7];
    r.sr = cpu.sr;
    r.pc = get_pc();
}

void print_rules(const Counts& c) {
    for (int i = 1; i <= RULE_COUNT; i++)
        std::printf(" R%d %llu", i, static_cast<unsigned long long>(c.rule[i]));
}

// Runs one file; false when it cannot be read or parsed.
bool run_file(const std::string& path, const Options& opt, Counts& total) {
    std::string text;
    if (!read_gz(path, text)) {
        std::printf("%s: cannot read\n", path.c_str());
        return false;
    }
    std::string operation = file_operation(path);
    JsonReader reader(text);
    Counts counts;
    std::string first_failure;
    bool more = false;
    if (!reader.begin_array()) {
        std::printf("%s: %s\n", path.c_str(), reader.error.c_str());
        return false;
    }
    JsonValue item;
    ConformanceCase c;
    std::string error;
    // The loop ends both at the end of the array and on a parse error; reader.error, tested after
    // it, distinguishes them.
    while (reader.next_item(more) && more) {
        if (!reader.read_value(item)) break;
        if (!case_from_json(item, c, error)) {
            std::printf("%s: case %llu: %s\n", path.c_str(),
                        static_cast<unsigned long long>(counts.passed + counts.failed + 1),
                        error.c_str());
            return false;
        }
        CaseVerdict v = classify_case(operation, c);
        if (v.excluded_by) {
            counts.rule[v.excluded_by]++;
            continue;
        }
        for (int i = 6; i <= 9; i++)
            if (v.applied[i]) counts.rule[i]++;
        // Rule 10 needs the PC of an actual run, so its count stays 0 in this mode.
        if (opt.rules_only) {
            counts.passed++;  // kept for running
            continue;
        }
        ProcessorResult r;
        run_case(c, r);
        std::vector<std::string> diffs = compare_case(c, v, r, peek);
        // Counts a PC that differs only above bit 23: 0x01000C04 against 0x00000C04 gives an XOR
        // of 0x01000000, whose low 24 bits are zero.
        if (((c.final.pc ^ r.pc) & 0xFFFFFF) == 0 && c.final.pc != r.pc) counts.rule[10]++;
        if (diffs.empty()) {
            counts.passed++;
            clear_touched();
            continue;
        }
        // The old value is tested, so only the file's first failure is written out in detail.
        if (counts.failed++ == 0) {
            first_failure = "  first failure: " + c.name + "\n";
            for (const std::string& d : diffs) first_failure += "    " + d + "\n";
        }
        // A failing core may have written anywhere: start again from clean
        // memory. Past the first few failures of a file (a core that fails
        // wholesale) only the listed bytes are cleared, to keep the run short;
        // stray bytes can then only add failures, never hide one.
        if (counts.failed <= 50) {
            touched.clear();
            flatmem_reset();
        } else {
            clear_touched();
        }
    }
    // Returning here leaves the file's counts out of the total, even for cases that ran before the
    // error.
    if (!reader.error.empty()) {
        std::printf("%s: %s\n", path.c_str(), reader.error.c_str());
        return false;
    }
    // Without a slash this is npos, and npos + 1 wraps to 0, so substr keeps the whole path.
    size_t slash = path.find_last_of('/');
    if (opt.rules_only)
        std::printf("%s: %llu kept;", path.substr(slash + 1).c_str(),
                    static_cast<unsigned long long>(counts.passed));
    else
        std::printf("%s: %llu passed, %llu failed;", path.substr(slash + 1).c_str(),
                    static_cast<unsigned long long>(counts.passed),
                    static_cast<unsigned long long>(counts.failed));
    print_rules(counts);
    std::printf("\n%s", first_failure.c_str());
    std::fflush(stdout);
    total.add(counts);
    return true;
}

// The size must exceed the suffix, so a file named just ".json" is not taken.
bool is_test_file(const std::string& name) {
    auto ends = [&](const char* e) {
        size_t n = std::strlen(e);
        return name.size() > n && name.compare(name.size() - n, n, e) == 0;
    };
    return ends(".json.gz") || ends(".json");
}

// Appends the test files behind one argument. A file named directly is accepted whatever its name;
// a directory is filtered by suffix and its subdirectories are not entered.
bool collect(const std::string& path, std::vector<std::string>& files) {
    struct stat st;
    if (stat(path.c_str(), &st) != 0) {
        std::printf("%s: not found\n", path.c_str());
        return false;
    }
    if (!S_ISDIR(st.st_mode)) {
        files.push_back(path);
        return true;
    }
    DIR* d = opendir(path.c_str());
    if (!d) {
        std::printf("%s: cannot list\n", path.c_str());
        return false;
    }
    std::vector<std::string> found;
    while (dirent* e = readdir(d))
        if (is_test_file(e->d_name)) found.push_back(path + "/" + e->d_name);
    closedir(d);
    // readdir gives no particular order; sorting keeps the report the same from run to run.
    std::sort(found.begin(), found.end());
    files.insert(files.end(), found.begin(), found.end());
    return true;
}

// "R1=33153,R2=1500": the rule counts the whole run must arrive at.
bool parse_expect(const char* list, Options& opt) {
    std::string s(list);
    size_t pos = 0;
    while (pos < s.size()) {
        size_t comma = s.find(',', pos);
        std::string item = s.substr(pos, comma == std::string::npos ? std::string::npos : comma - pos);
        int rule;
        unsigned long long n;
        char tail;
        // The extra %c catches trailing text: "R1=5" converts two fields, "R1=5x" three and "R1="
        // one. The range check keeps rule a valid index for the arrays below.
        if (std::sscanf(item.c_str(), "R%d=%llu%c", &rule, &n, &tail) != 2 || rule < 1 ||
            rule > RULE_COUNT)
            return false;
        opt.expect_rule[rule] = true;
        opt.expected[rule] = n;
        if (comma == std::string::npos) break;
        pos = comma + 1;
    }
    opt.expect_rules = true;
    return true;
}

void usage() {
    std::fprintf(stderr,
                 "usage: m68k-conformance [--rules-only] [--expect R1=N,...] FILE|DIR...\n"
                 "  --rules-only  classify the cases without running the processor\n"
                 "  --expect      fail unless the named rules take exactly N cases\n");
}

}  // namespace

int main(int argc, char** argv) {
    Options opt;
    std::vector<std::string> files;
    bool ok = true;
    for (int i = 1; i < argc; i++) {
        std::string arg = argv[i];
        if (arg == "--rules-only") {
            opt.rules_only = true;
        } else if (arg == "--expect" && i + 1 < argc) {
            if (!parse_expect(argv[++i], opt)) {
                usage();
                return 2;
            }
        } else if (arg.size() > 1 && arg[0] == '-') {
            usage();
            return 2;
        } else {
            // collect stands before ok so that it still runs after an earlier path has failed; the
            // loop over run_file below does the same.
            ok = collect(arg, files) && ok;
        }
    }
    // Also reached when the directories given hold no test files, so an empty run cannot pass as a
    // success.
    if (files.empty()) {
        usage();
        return 2;
    }

    flatmem_reset();
    cpu_init();

    Counts total;
    for (const std::string& f : files) ok = run_file(f, opt, total) && ok;

    std::printf("rules:");
    print_rules(total);
    std::printf("\n");
    bool rules_match = true;
    for (int i = 1; i <= RULE_COUNT; i++) {
        if (opt.expect_rule[i] && opt.expected[i] != total.rule[i]) {
            std::printf("R%d took %llu cases, expected %llu\n", i,
                        static_cast<unsigned long long>(total.rule[i]),
                        static_cast<unsigned long long>(opt.expected[i]));
            rules_match = false;
        }
    }
    if (!ok) std::printf("some files could not be read\n");
    if (opt.rules_only)
        std::printf("%llu kept, none run\n", static_cast<unsigned long long>(total.passed));
    else
        std::printf("%llu passed, %llu failed\n", static_cast<unsigned long long>(total.passed),
                    static_cast<unsigned long long>(total.failed));
    // Status 0 needs every file read, every named rule count met and no failed case; usage errors
    // return 2 earlier.
    return ok && rules_match && total.failed == 0 ? 0 : 1;
}
