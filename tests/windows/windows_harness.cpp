// The Windows DLL as a Windows host drives it, run under Wine: loaded with
// LoadLibrary from the path given, lv2_descriptor looked up by name, and
// each instance driven through the descriptor. Windows' C runtime is
// msvcrt.dll, which the DLL and this program share, so srand() here seeds
// the very generator the plugin draws from, and its sequence is replayed
// here to work out what each output sample must be. The loader's table of
// the DLL's imports is read here too, and its slots for malloc, free and
// rand pointed at counters (which call the real functions, or hand out
// scripted draws where a case pins the rule at RAND_MAX 32767).
//
// Usage: tovric_harness.exe DLL [CASE...]   runs the cases (all by default)
//        tovric_harness.exe --list          names them
// Each case prints "pass: CASE: ..." or "FAIL: CASE: ..."; the exit status
// is 0 when all pass, 1 when one fails, 2 when the DLL does not load or the
// command line is wrong.

#include "support/bits.hpp"
#include "support/instance.hpp"
#include "support/rule_cases.hpp"
#include "support/test_signal.hpp"

#include <windows.h>

#include <lv2/core/lv2.h>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

using namespace tovric_test;

namespace {

static_assert(RAND_MAX == 32767, "Windows' C runtime draws 15 bits");

const char* dll_path = nullptr;
HMODULE dll = nullptr;
const LV2_Descriptor* d = nullptr;

// ---- What a case reports --------------------------------------------------

struct Report {
  const char* name;
  bool pass = true;
  int faults = 0;
  std::string detail;

  // Records a fault; the first few are printed as they come.
  __attribute__((format(printf, 2, 3))) void fault(const char* format, ...) {
    pass = false;
    if (++faults > 5) {
      return;
    }
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    std::printf("  %s: %s\n", name, line);
  }
  __attribute__((format(printf, 2, 3))) void note(const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    if (!detail.empty()) {
      detail += "; ";
    }
    detail += line;
  }
};

// ---- The DLL's imports, as the loader bound them ---------------------------

using RandFunction = int (*)();
using MallocFunction = void* (*)(size_t);
using FreeFunction = void (*)(void*);
RandFunction real_rand = nullptr;
MallocFunction real_malloc = nullptr;
FreeFunction real_free = nullptr;
unsigned long rand_calls = 0, malloc_calls = 0, free_calls = 0;
const std::vector<int>* scripted_draws = nullptr;
size_t next_scripted = 0;

int counted_rand() {
  ++rand_calls;
  if (scripted_draws != nullptr) {
    return (*scripted_draws)[next_scripted++ % scripted_draws->size()];
  }
  return real_rand();
}
void* counted_malloc(size_t size) {
  ++malloc_calls;
  return real_malloc(size);
}
void counted_free(void* block) {
  ++free_calls;
  real_free(block);
}

struct Import {
  std::string dll, name;
  void** slot;
};

// The import directory of a loaded module: each DLL's names, and the slots
// of its import address table that the loader filled.
std::vector<Import> imports_of(HMODULE module) {
  std::vector<Import> found;
  auto* base = reinterpret_cast<unsigned char*>(module);
  const auto* dos = reinterpret_cast<const IMAGE_DOS_HEADER*>(base);
  const auto* nt =
      reinterpret_cast<const IMAGE_NT_HEADERS*>(base + dos->e_lfanew);
  const IMAGE_DATA_DIRECTORY& directory =
      nt->OptionalHeader.DataDirectory[IMAGE_DIRECTORY_ENTRY_IMPORT];
  if (directory.VirtualAddress == 0) {
    return found;
  }
  for (auto* entry = reinterpret_cast<IMAGE_IMPORT_DESCRIPTOR*>(
           base + directory.VirtualAddress);
       entry->Name != 0; ++entry) {
    const char* from = reinterpret_cast<const char*>(base + entry->Name);
    auto* names = reinterpret_cast<IMAGE_THUNK_DATA*>(
        base + (entry->OriginalFirstThunk != 0 ? entry->OriginalFirstThunk
                                               : entry->FirstThunk));
    auto* slots = reinterpret_cast<IMAGE_THUNK_DATA*>(base + entry->FirstThunk);
    for (; names->u1.AddressOfData != 0; ++names, ++slots) {
      std::string name = "(by ordinal)";
      if (!IMAGE_SNAP_BY_ORDINAL(names->u1.Ordinal)) {
        name = reinterpret_cast<const IMAGE_IMPORT_BY_NAME*>(
                   base + names->u1.AddressOfData)
                   ->Name;
      }
      found.push_back(
          {from, name, reinterpret_cast<void**>(&slots->u1.Function)});
    }
  }
  return found;
}

void point(void** slot, void* to, void** was) {
  DWORD old = 0;
  VirtualProtect(slot, sizeof *slot, PAGE_READWRITE, &old);
  *was = *slot;
  *slot = to;
  VirtualProtect(slot, sizeof *slot, old, &old);
}

// Points the DLL's slots for rand, malloc and free at the counters; says
// what else it imports, if anything.
std::string count_imports(HMODULE module) {
  std::string others;
  for (const Import& import : imports_of(module)) {
    void* was = nullptr;
    if (_stricmp(import.dll.c_str(), "msvcrt.dll") != 0) {
      others += " " + import.dll + ":" + import.name;
    } else if (import.name == "rand") {
      point(import.slot, reinterpret_cast<void*>(counted_rand), &was);
      real_rand = reinterpret_cast<RandFunction>(was);
    } else if (import.name == "malloc") {
      point(import.slot, reinterpret_cast<void*>(counted_malloc), &was);
      real_malloc = reinterpret_cast<MallocFunction>(was);
    } else if (import.name == "free") {
      point(import.slot, reinterpret_cast<void*>(counted_free), &was);
      real_free = reinterpret_cast<FreeFunction>(was);
    } else {
      others += " msvcrt.dll:" + import.name;
    }
  }
  if (real_rand == nullptr || real_malloc == nullptr || real_free == nullptr) {
    others += " (rand, malloc or free not imported)";
  }
  return others;
}

// ---- The rule, and msvcrt's sequence --------------------------------------

// A draw as the rule defines it: rand()'s value over RAND_MAX, the quotient
// rounded once to a float. It is worked out in double and then rounded to
// float: over an odd divisor the exact quotient never lies within a
// double's rounding of a halfway point between floats, so the result is the
// float nearest the exact quotient.
// Each step goes through memory, so that x87's wider registers round it.
float rule_draw(int value) {
  volatile double quotient = static_cast<double>(value) / RAND_MAX;
  volatile float draw = static_cast<float>(quotient);
  return draw;
}

bool takes_input1(int value, float probability) {
  return rule_draw(value) <= probability; // false for NaN
}

// The next N values of this thread's sequence from SEED, and the generator
// seeded again, so that the plugin draws the same values.
std::vector<int> replay(unsigned seed, size_t n, size_t skip = 0) {
  std::srand(seed);
  for (size_t i = 0; i < skip; ++i) {
    std::rand();
  }
  std::vector<int> draws(n);
  for (int& draw : draws) {
    draw = std::rand();
  }
  std::srand(seed);
  return draws;
}

// Inputs that never share a value, so that each output names its source.
void fill_inputs(Instance& inst) {
  for (size_t i = 0; i < inst.out.size(); ++i) {
    inst.in1[i] = static_cast<float>(i % 1000 + 1);
    inst.in2[i] = -static_cast<float>(i % 777 + 1);
  }
}

// Holds each output sample to the input the rule picks with DRAWS[i].
void expect_rule(Report& r, const Instance& inst, const std::vector<int>& draws,
                 size_t from = 0, size_t count = SIZE_MAX) {
  count = std::min(count, inst.out.size() - from);
  for (size_t i = from; i < from + count; ++i) {
    const bool first = takes_input1(draws[i], inst.probability[i]);
    const uint32_t want = bits(first ? inst.in1[i] : inst.in2[i]);
    if (bits(inst.out[i]) != want) {
      r.fault("sample %lu: draw %d, probability %08x (%g): output %08x, "
              "wanted Input %d (%08x)",
              static_cast<unsigned long>(i), draws[i],
              bits(inst.probability[i]),
              static_cast<double>(inst.probability[i]), bits(inst.out[i]),
              first ? 1 : 2, want);
    }
  }
}

bool output_differs(const std::vector<float>& a, const std::vector<float>& b) {
  if (a.size() != b.size()) {
    return true;
  }
  for (size_t i = 0; i < a.size(); ++i) {
    if (bits(a[i]) != bits(b[i])) {
      return true;
    }
  }
  return false;
}

// Runs the instance over its buffers in blocks of BLOCK, reconnecting the
// ports before each, as a host walking a long buffer does.
void run_in_blocks(Instance& inst, size_t block) {
  for (size_t at = 0; at < inst.out.size(); at += block) {
    inst.connect_at(at);
    inst.run(static_cast<uint32_t>(std::min(block, inst.out.size() - at)));
  }
}

// ---- The floating-point control state -------------------------------------

struct FpControl {
  uint32_t mxcsr; // without its six exception flags
  uint16_t x87;   // the x87 control word
  bool operator!=(const FpControl& o) const {
    return mxcsr != o.mxcsr || x87 != o.x87;
  }
};

FpControl fp_control() {
  FpControl c{};
  __asm__ volatile("stmxcsr %0" : "=m"(c.mxcsr));
  __asm__ volatile("fnstcw %0" : "=m"(c.x87));
  c.mxcsr &= ~0x3fu;
  return c;
}

void set_fp_control(const FpControl& c) {
  uint32_t mxcsr = c.mxcsr;
  uint16_t x87 = c.x87;
  __asm__ volatile("ldmxcsr %0" : : "m"(mxcsr));
  __asm__ volatile("fldcw %0" : : "m"(x87));
}

// A host's unusual mode: flush-to-zero, denormals-are-zero and rounding
// toward zero for SSE; for x87, double precision rounding up. Exceptions
// stay masked.
constexpr FpControl host_mode{0x1f80u | 0x8000u | 0x0040u | 0x6000u, 0x0a7f};

// ---- The cases --------------------------------------------------------------

bool load() {
  if (dll == nullptr) {
    dll = LoadLibraryA(dll_path);
    if (dll == nullptr) {
      std::printf("FAIL: LoadLibrary(%s): error %lu\n", dll_path,
                  static_cast<unsigned long>(GetLastError()));
      return false;
    }
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(
        reinterpret_cast<void*>(GetProcAddress(dll, "lv2_descriptor")));
    d = entry != nullptr ? entry(0) : nullptr;
    if (d == nullptr) {
      std::printf("FAIL: %s: no lv2_descriptor, or it gives no plugin\n",
                  dll_path);
      return false;
    }
    const std::string others = count_imports(dll);
    if (!others.empty()) {
      std::printf("FAIL: %s imports more than rand, malloc and free from "
                  "msvcrt.dll:%s\n",
                  dll_path, others.c_str());
      return false;
    }
  }
  return true;
}

// Whether the DLL named by the path is loaded in this process.
bool loaded_now() {
  HMODULE m = nullptr;
  return GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                            dll_path, &m) != 0;
}

void descriptor_table(Report& r) {
  auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(
      reinterpret_cast<void*>(GetProcAddress(dll, "lv2_descriptor")));
  if (std::strcmp(entry(0)->URI, plugin_uri) != 0) {
    r.fault("index 0 is %s, not %s", entry(0)->URI, plugin_uri);
  }
  for (uint32_t index : {1u, 2u, 0xffffffffu}) {
    if (entry(index) != nullptr) {
      r.fault("index %lu gives a plugin", static_cast<unsigned long>(index));
    }
  }
  r.note("index 0 is %s, 1 and beyond none", plugin_uri);
}

void life_under(Report& r, const FpControl& mode, std::vector<float>& in1,
                std::vector<float>& in2, std::vector<float>& probability,
                std::vector<float>& out);

// Before the DLL is loaded for the other cases: its whole life, from
// LoadLibrary to FreeLibrary, under the process's own mode and under an
// unusual one.
void floating_point_state(Report& r) {
  if (loaded_now()) {
    r.fault("the DLL is loaded already: this case must come first");
    return;
  }
  const size_t n = std::size(special_samples);
  std::vector<float> in1(n), in2(n), probability(n, 1.0f), out(n);
  for (size_t i = 0; i < n; ++i) {
    set_bits(in1[i], special_samples[i]);
    set_bits(in2[i], special_samples[n - 1 - i]);
  }
  const FpControl saved = fp_control();
  for (const FpControl& mode : {saved, host_mode}) {
    life_under(r, mode, in1, in2, probability, out);
  }
  set_fp_control(saved);
  r.note("MXCSR %04lx and x87 control word %04x (the process's own), and "
         "%04lx and %04x, kept through LoadLibrary, every descriptor call and "
         "FreeLibrary",
         static_cast<unsigned long>(saved.mxcsr), saved.x87,
         static_cast<unsigned long>(host_mode.mxcsr), host_mode.x87);
}

// The DLL's whole life under the host's MODE: each step must leave it.
void life_under(Report& r, const FpControl& mode, std::vector<float>& in1,
                std::vector<float>& in2, std::vector<float>& probability,
                std::vector<float>& out) {
  const size_t n = out.size();
  set_fp_control(mode);
  std::vector<std::string> changed;
  auto check = [&](const char* step) {
    const FpControl now = fp_control();
    if (now != mode) {
      char line[160];
      std::snprintf(line, sizeof line,
                    "after %s: MXCSR %04lx, x87 control word %04x", step,
                    static_cast<unsigned long>(now.mxcsr), now.x87);
      changed.push_back(line);
      set_fp_control(mode);
    }
  };
  HMODULE m = LoadLibraryA(dll_path);
  check("LoadLibrary");
  if (m == nullptr) {
    r.fault("LoadLibrary fails: error %lu",
            static_cast<unsigned long>(GetLastError()));
    return;
  }
  auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(
      reinterpret_cast<void*>(GetProcAddress(m, "lv2_descriptor")));
  const LV2_Descriptor* desc = entry(0);
  check("lv2_descriptor");
  const LV2_Feature* const no_features[] = {nullptr};
  LV2_Handle h = desc->instantiate(desc, 48000.0, "", no_features);
  check("instantiate");
  connect_all(desc, h, in1.data(), in2.data(), probability.data(), out.data());
  check("connect_port");
  desc->run(h, static_cast<uint32_t>(n));
  check("run");
  desc->cleanup(h);
  check("cleanup");
  FreeLibrary(m);
  check("FreeLibrary");
  for (const std::string& line : changed) {
    r.fault("%s, the host's were MXCSR %04lx, x87 %04x", line.c_str(),
            static_cast<unsigned long>(mode.mxcsr), mode.x87);
  }
  // Whatever the mode (flush-to-zero and denormals-are-zero among them),
  // every sample comes through as its bits.
  for (size_t i = 0; i < n; ++i) {
    if (bits(out[i]) != special_samples[i]) {
      r.fault("under MXCSR %04lx, sample %08lx came out as %08x",
              static_cast<unsigned long>(mode.mxcsr),
              static_cast<unsigned long>(special_samples[i]), bits(out[i]));
    }
  }
}

// Before the DLL is loaded for the other cases: loaded and unloaded again
// and again, an instance run each time.
void load_and_unload(Report& r) {
  if (loaded_now()) {
    r.fault("the DLL is loaded already: this case must come first");
    return;
  }
  constexpr int rounds = 100;
  std::vector<float> in1(16, 1.0f), in2(16, 2.0f), probability(16, 1.0f),
      out(16);
  for (int round = 0; round < rounds && r.pass; ++round) {
    HMODULE m = LoadLibraryA(dll_path);
    if (m == nullptr) {
      r.fault("round %d: LoadLibrary fails: error %lu", round,
              static_cast<unsigned long>(GetLastError()));
      break;
    }
    auto entry = reinterpret_cast<const LV2_Descriptor* (*)(uint32_t)>(
        reinterpret_cast<void*>(GetProcAddress(m, "lv2_descriptor")));
    const LV2_Descriptor* desc = entry != nullptr ? entry(0) : nullptr;
    if (desc == nullptr || std::strcmp(desc->URI, plugin_uri) != 0) {
      r.fault("round %d: no descriptor, or not the plugin's", round);
      FreeLibrary(m);
      break;
    }
    const LV2_Feature* const no_features[] = {nullptr};
    LV2_Handle h = desc->instantiate(desc, 44100.0, "", no_features);
    connect_all(desc, h, in1.data(), in2.data(), probability.data(),
                out.data());
    std::fill(out.begin(), out.end(), 0.0f);
    desc->run(h, 16);
    desc->cleanup(h);
    if (out != in1) {
      r.fault("round %d: the instance's output is not Input 1", round);
    }
    if (!FreeLibrary(m)) {
      r.fault("round %d: FreeLibrary fails", round);
    }
    if (loaded_now()) {
      r.fault("round %d: still loaded after FreeLibrary", round);
    }
  }
  r.note("%d rounds of LoadLibrary, an instance, FreeLibrary", rounds);
}

void imports_and_calls(Report& r) {
  rand_calls = malloc_calls = free_calls = 0;
  const LV2_Feature* const no_features[] = {nullptr};
  LV2_Handle h = d->instantiate(d, 48000.0, "", no_features);
  if (malloc_calls != 1 || free_calls != 0 || rand_calls != 0) {
    r.fault("instantiate called malloc %lu, free %lu, rand %lu times",
            malloc_calls, free_calls, rand_calls);
  }
  std::vector<float> in1(4096, 1.0f), in2(4096, 2.0f), probability(4096, 0.5f),
      out(4096);
  connect_all(d, h, in1.data(), in2.data(), probability.data(), out.data());
  rand_calls = malloc_calls = free_calls = 0;
  d->run(h, 4096);
  d->run(h, 1);
  if (rand_calls != 4097 || malloc_calls != 0 || free_calls != 0) {
    r.fault("run() of 4096 and 1 samples called rand %lu, malloc %lu, free "
            "%lu times",
            rand_calls, malloc_calls, free_calls);
  }
  rand_calls = malloc_calls = free_calls = 0;
  d->cleanup(h);
  if (free_calls != 1 || malloc_calls != 0 || rand_calls != 0) {
    r.fault("cleanup called free %lu, malloc %lu, rand %lu times", free_calls,
            malloc_calls, rand_calls);
  }
  r.note("the loader bound rand, malloc and free of msvcrt.dll alone; run() "
         "called rand once a sample and nothing else");
}

// The rule at RAND_MAX 32767: the rows of the rule's cases
// (tests/support/rule_cases.txt) that hold for it, one scripted draw a
// sample. The DLL, and the reference above, must take each row's input at
// each draw it names; a draw kept in wider precision, or the exact
// quotient, falls the other way in some.
void rule_at_rand_max(Report& r) {
  const RuleTable& table = rule_table();
  if (!table.error.empty()) {
    r.fault("the rule's cases: %s", table.error.c_str());
    return;
  }
  std::vector<int> draws;
  std::vector<const RuleCase*> of;
  for (const RuleCase& row : table.rows) {
    if (holds_for(row, RAND_MAX)) {
      for (long draw : draws_of(row, RAND_MAX)) {
        draws.push_back(static_cast<int>(draw));
        of.push_back(&row);
      }
    }
  }
  if (draws.empty()) {
    r.fault("no case of the rule holds for RAND_MAX 32767");
    return;
  }
  const size_t n = draws.size();
  Instance inst(d, n);
  for (size_t i = 0; i < n; ++i) {
    inst.in1[i] = 1.0f;
    inst.in2[i] = 2.0f;
    set_bits(inst.probability[i], of[i]->probability);
  }
  rand_calls = 0;
  next_scripted = 0;
  scripted_draws = &draws;
  inst.run();
  scripted_draws = nullptr;
  for (size_t i = 0; i < n; ++i) {
    const int took = inst.out[i] == 1.0f ? 1 : 2;
    const int reference = takes_input1(draws[i], inst.probability[i]) ? 1 : 2;
    if (took != of[i]->input || reference != of[i]->input) {
      r.fault("line %d (%s), rand() %d: the DLL took Input %d, the reference "
              "Input %d",
              of[i]->line, of[i]->name.c_str(), draws[i], took, reference);
    }
  }
  if (rand_calls != n) {
    r.fault("%lu draws for %lu samples", rand_calls,
            static_cast<unsigned long>(n));
  }
  r.note("%lu draws of %lu rows", static_cast<unsigned long>(n),
         static_cast<unsigned long>(table.rows.size()));
}

// Every sample a tie or just below one, against msvcrt's own sequence: the
// probability is the draw's float (Input 1) or the float just below it
// (Input 2); draws of 0 get 0 and -0, draws of 32767 get 1.
void rule_at_the_ties(Report& r) {
  constexpr size_t n = 1 << 18;
  Instance inst(d, n);
  fill_inputs(inst);
  const std::vector<int> draws = replay(20270105u, n);
  size_t at_zero = 0, at_one = 0;
  for (size_t i = 0; i < n; ++i) {
    const float tie = rule_draw(draws[i]);
    if (draws[i] == 0) {
      inst.probability[i] = i % 2 == 0 ? 0.0f : -0.0f;
      ++at_zero;
    } else if (draws[i] == RAND_MAX) {
      inst.probability[i] = 1.0f;
      ++at_one;
    } else {
      inst.probability[i] = i % 2 == 0 ? tie : std::nextafter(tie, -1.0f);
    }
  }
  run_in_blocks(inst, 4093);
  expect_rule(r, inst, draws);
  // The ties take Input 1, whatever the reference says.
  for (size_t i = 0; i < n; i += 2) {
    if (bits(inst.out[i]) != bits(inst.in1[i])) {
      r.fault("the tie at sample %lu (draw %d) took Input 2",
              static_cast<unsigned long>(i), draws[i]);
    }
  }
  if (at_zero == 0 || at_one == 0) {
    r.fault("the sequence held %lu draws of 0 and %lu of 32767: both ties "
            "untested",
            static_cast<unsigned long>(at_zero),
            static_cast<unsigned long>(at_one));
  }
  r.note("%lu samples, %lu ties at 0 and %lu at 1",
         static_cast<unsigned long>(n), static_cast<unsigned long>(at_zero),
         static_cast<unsigned long>(at_one));
}

// Probabilities over and beyond [0, 1], NaNs and infinities, in blocks of
// 1, 7, 256 and 4096 samples with the ports connected anew for each.
void rule_mixed(Report& r) {
  const uint32_t specials[] = {
      0x7fc00000u, 0xffc00000u, 0x7f800001u, 0xff812345u, // NaNs
      0x7f800000u, 0xff800000u, 0x7f7fffffu, 0xff7fffffu, // inf, max
      0x80000000u, 0x00000001u, 0x80000001u, 0x3f800001u, // -0, ±min, 1+
      0x40000000u, 0xbf800000u,                           // 2, -1
  };
  constexpr size_t n = 1 << 16;
  for (size_t block : {1u, 7u, 256u, 4096u}) {
    Instance inst(d, n);
    fill_inputs(inst);
    SignalSource source(block);
    for (size_t i = 0; i < n; ++i) {
      const uint32_t kind = source.next() % 32;
      if (kind < std::size(specials)) {
        set_bits(inst.probability[i], specials[kind]);
      } else {
        inst.probability[i] = source.uniform(-0.25f, 1.25f);
      }
    }
    const std::vector<int> draws =
        replay(static_cast<unsigned>(block * 31 + 1), n);
    run_in_blocks(inst, block);
    expect_rule(r, inst, draws);
  }
  r.note("%lu samples in each of 4 block lengths",
         static_cast<unsigned long>(n));
}

// A NaN probability takes Input 2, whatever the draw; above 1 Input 1,
// below 0 Input 2; and each sample draws once all the same.
void out_of_range(Report& r) {
  const struct {
    uint32_t probability;
    bool first;
  } rows[] = {
      {0x7fc00000u, false}, {0xffc00000u, false}, {0x7f800001u, false},
      {0xff812345u, false}, {0x7fc12345u, false}, {0x3f800001u, true},
      {0x40000000u, true},  {0x7f7fffffu, true},  {0x7f800000u, true},
      {0x80000001u, false}, {0xbf000000u, false}, {0xbf800000u, false},
      {0xff7fffffu, false}, {0xff800000u, false},
  };
  constexpr size_t n = 1 << 16; // a few draws of 0 and of 32767 among them
  for (const auto& row : rows) {
    Instance inst(d, n);
    fill_inputs(inst);
    for (float& p : inst.probability) {
      set_bits(p, row.probability);
    }
    rand_calls = 0;
    inst.run();
    size_t wrong = 0;
    for (size_t i = 0; i < n; ++i) {
      wrong += bits(inst.out[i]) != bits(row.first ? inst.in1[i] : inst.in2[i]);
    }
    if (wrong != 0 || rand_calls != n) {
      r.fault("probability %08lx: %lu samples not Input %d, %lu draws",
              static_cast<unsigned long>(row.probability),
              static_cast<unsigned long>(wrong), row.first ? 1 : 2, rand_calls);
    }
  }
  r.note("%lu probabilities, %lu samples each",
         static_cast<unsigned long>(std::size(rows)),
         static_cast<unsigned long>(n));
}

void bit_for_bit(Report& r) {
  const size_t n = std::size(special_samples);
  for (const float p : {1.0f, -1.0f}) {
    Instance inst(d, n);
    for (size_t i = 0; i < n; ++i) {
      set_bits(inst.in1[i], special_samples[i]);
      set_bits(inst.in2[i], special_samples[n - 1 - i]);
    }
    std::fill(inst.probability.begin(), inst.probability.end(), p);
    inst.run();
    for (size_t i = 0; i < n; ++i) {
      const uint32_t want =
          p > 0 ? special_samples[i] : special_samples[n - 1 - i];
      if (bits(inst.out[i]) != want) {
        r.fault("%08lx came out as %08x", static_cast<unsigned long>(want),
                bits(inst.out[i]));
      }
    }
  }
  r.note("signalling and quiet NaNs, -0, subnormals, infinities");
}

// The output on each input's buffer, and on the probability's, against
// separate buffers run from the same seed.
void in_place(Report& r) {
  constexpr size_t n = 8192;
  Instance separate(d, n);
  fill_inputs(separate);
  SignalSource source(5);
  for (float& p : separate.probability) {
    p = source.uniform(-0.25f, 1.25f);
  }
  const std::vector<int> draws = replay(4242u, n);
  separate.run();
  expect_rule(r, separate, draws);
  for (uint32_t shared : {Port::in1, Port::in2, Port::probability}) {
    Instance inst(d, n);
    inst.in1 = separate.in1;
    inst.in2 = separate.in2;
    inst.probability = separate.probability;
    std::vector<float>& buffer = shared == Port::in1   ? inst.in1
                                 : shared == Port::in2 ? inst.in2
                                                       : inst.probability;
    inst.connect_at(0);
    inst.connect(Port::out, buffer.data());
    replay(4242u, 0);
    inst.run(static_cast<uint32_t>(n));
    if (output_differs(buffer, separate.out)) {
      r.fault("the output on port %lu's buffer differs from separate buffers",
              static_cast<unsigned long>(shared));
    }
  }
  r.note("on Input 1, Input 2 and Probability");
}

// A block with a port unconnected draws nothing and writes nothing.
void unconnected(Report& r) {
  constexpr size_t n = 64;
  for (uint32_t missing = 0; missing <= tovric::port_count; ++missing) {
    Instance inst(d, n);
    fill_inputs(inst);
    fill_bits(inst.out, 0x7fa5a5a5u);
    if (missing < tovric::port_count) {
      inst.connect(missing, nullptr);
    } else {
      // A new instance, never connected.
      const LV2_Feature* const no_features[] = {nullptr};
      LV2_Handle h = d->instantiate(d, 48000.0, "", no_features);
      rand_calls = 0;
      d->run(h, n);
      d->cleanup(h);
      if (rand_calls != 0) {
        r.fault("an instance never connected drew %lu times", rand_calls);
      }
      continue;
    }
    rand_calls = 0;
    inst.run();
    if (rand_calls != 0) {
      r.fault("port %lu unconnected: %lu draws",
              static_cast<unsigned long>(missing), rand_calls);
    }
    for (const float& f : inst.out) {
      if (bits(f) != 0x7fa5a5a5u) {
        r.fault("port %lu unconnected: the output was written",
                static_cast<unsigned long>(missing));
        break;
      }
    }
  }
  r.note("each port in turn, and an instance never connected");
}

// Buffers connected anew between blocks: the next block uses them alone.
void reconnection(Report& r) {
  constexpr size_t n = 300;
  Instance first(d, n), second(d, n);
  fill_inputs(first);
  fill_inputs(second);
  std::fill(first.probability.begin(), first.probability.end(), 1.0f);
  std::fill(second.probability.begin(), second.probability.end(), -1.0f);
  first.run();
  const std::vector<float> first_out = first.out;
  fill_bits(second.out, 0x7fa5a5a5u);
  // The first instance now reads and writes the second one's buffers.
  first.connect(Port::in1, second.in1.data());
  first.connect(Port::in2, second.in2.data());
  first.connect(Port::probability, second.probability.data());
  first.connect(Port::out, second.out.data());
  first.run(n);
  if (first.out != first_out) {
    r.fault("the old output buffer was written after reconnection");
  }
  if (second.out != second.in2) {
    r.fault("the new buffers were not the ones used");
  }
  r.note("a block on new buffers leaves the old ones alone");
}

// Two instances, their blocks interleaved, each on its own buffers; they
// share the thread's one sequence, in the order they draw.
void two_instances(Report& r) {
  constexpr size_t n = 200;
  Instance a(d, n), b(d, n);
  fill_inputs(a);
  fill_inputs(b);
  for (size_t i = 0; i < n; ++i) {
    b.in1[i] = -b.in2[i] * 3.0f;
    a.probability[i] = b.probability[i] = 0.5f;
  }
  fill_bits(a.out, 0x7fa5a5a5u);
  fill_bits(b.out, 0x7fa5a5a5u);
  const std::vector<int> sequence = replay(77u, 300);
  a.connect_at(0);
  a.run(100);
  b.run(100);
  for (size_t i = 100; i < n; ++i) {
    if (bits(a.out[i]) != 0x7fa5a5a5u) {
      r.fault("b's block wrote a's output at %lu",
              static_cast<unsigned long>(i));
      break;
    }
  }
  a.connect_at(100);
  a.run(100);
  std::vector<int> a_draws(sequence.begin(), sequence.begin() + 100);
  a_draws.insert(a_draws.end(), sequence.begin() + 200, sequence.end());
  const std::vector<int> b_draws(sequence.begin() + 100,
                                 sequence.begin() + 200);
  expect_rule(r, a, a_draws);
  expect_rule(r, b, b_draws, 0, 100);
  for (size_t i = 100; i < n; ++i) {
    if (bits(b.out[i]) != 0x7fa5a5a5u) {
      r.fault("b's output written beyond its block");
      break;
    }
  }
  r.note("blocks of 100, interleaved");
}

// Block lengths 0, 1 and odd ones in turn; 0 draws and writes nothing.
void block_lengths(Report& r) {
  const size_t lengths[] = {0, 1, 3, 17, 0, 4097, 1, 255};
  size_t total = 0;
  for (size_t length : lengths) {
    total += length;
  }
  Instance inst(d, total + 1);
  fill_inputs(inst);
  SignalSource source(3);
  for (float& p : inst.probability) {
    p = source.uniform(0.0f, 1.0f);
  }
  fill_bits(inst.out, 0x7fa5a5a5u);
  const std::vector<int> draws = replay(99u, total + 1);
  rand_calls = 0;
  size_t at = 0;
  for (size_t length : lengths) {
    inst.connect_at(at);
    const unsigned long before = rand_calls;
    inst.run(static_cast<uint32_t>(length));
    if (rand_calls - before != length) {
      r.fault("a block of %lu drew %lu times",
              static_cast<unsigned long>(length), rand_calls - before);
    }
    if (bits(inst.out[at + length]) != 0x7fa5a5a5u) {
      r.fault("a block of %lu wrote past its end",
              static_cast<unsigned long>(length));
    }
    at += length;
  }
  expect_rule(r, inst, draws, 0, total);
  r.note("blocks of 0, 1, 3, 17, 0, 4097, 1, 255");
}

// The first seed whose first draw is 0, found once by asking msvcrt's
// generator seed after seed.
constexpr unsigned zero_seed = 20057;

// Probability 0 takes Input 1 exactly when rand() returns 0: once in
// 32,768 draws of Windows' generator (once in 2^31 with glibc's).
void zero_probability(Report& r) {
  if (replay(zero_seed, 1)[0] != 0) {
    r.fault("seed %u does not draw 0 first: not msvcrt's generator", zero_seed);
  }
  for (unsigned seed : {zero_seed, zero_seed + 1}) {
    Instance inst(d, 1);
    inst.in1[0] = 1.0f;
    inst.in2[0] = 2.0f;
    inst.probability[0] = 0.0f;
    const int draw = replay(seed, 1)[0];
    inst.run();
    if (inst.out[0] != (draw == 0 ? 1.0f : 2.0f)) {
      r.fault("seed %u, draw %d, probability 0: took Input %d", seed, draw,
              inst.out[0] == 1.0f ? 1 : 2);
    }
  }
  // The rate, over windows of 2^20 samples at probability 0, each from a
  // seed of its own.
  constexpr size_t window = 1 << 20, windows = 64;
  Instance inst(d, window);
  fill_inputs(inst);
  std::fill(inst.probability.begin(), inst.probability.end(), 0.0f);
  size_t total = 0, fewest = SIZE_MAX, most = 0;
  double squares = 0.0;
  for (size_t w = 0; w < windows; ++w) {
    const std::vector<int> draws = replay(static_cast<unsigned>(w + 1), window);
    run_in_blocks(inst, 4096);
    size_t first = 0;
    for (size_t i = 0; i < window; ++i) {
      const bool is1 = bits(inst.out[i]) == bits(inst.in1[i]);
      first += is1;
      if (is1 != (draws[i] == 0)) {
        r.fault("sample %lu of window %lu: draw %d took Input %d",
                static_cast<unsigned long>(i), static_cast<unsigned long>(w),
                draws[i], is1 ? 1 : 2);
      }
    }
    total += first;
    fewest = std::min(fewest, first);
    most = std::max(most, first);
    squares += static_cast<double>(first) * static_cast<double>(first);
  }
  const double samples = static_cast<double>(window * windows);
  const double every = samples / static_cast<double>(total);
  // Per second at 48 kHz, and its spread between the windows.
  const double mean = static_cast<double>(total) / windows;
  const double spread = std::sqrt(squares / windows - mean * mean);
  const double per_second = 48000.0 / static_cast<double>(window);
  r.note("seed %u draws 0 first and takes Input 1; over %.0f samples at "
         "probability 0, Input 1 %lu times: once in %.0f samples, %.2f +- "
         "%.2f a second at 48 kHz (%lu to %lu in each of %lu windows of "
         "2^20)",
         zero_seed, samples, static_cast<unsigned long>(total), every,
         mean * per_second, spread * per_second,
         static_cast<unsigned long>(fewest), static_cast<unsigned long>(most),
         static_cast<unsigned long>(windows));
}

struct ThreadRun {
  std::vector<float> in1, in2, probability, out;
  std::vector<int> replayed; // this thread's own sequence from seed 1
};

DWORD WINAPI run_in_new_thread(LPVOID argument) {
  auto* t = static_cast<ThreadRun*>(argument);
  const LV2_Feature* const no_features[] = {nullptr};
  LV2_Handle h = d->instantiate(d, 48000.0, "", no_features);
  connect_all(d, h, t->in1.data(), t->in2.data(), t->probability.data(),
              t->out.data());
  d->run(h, static_cast<uint32_t>(t->out.size()));
  d->cleanup(h);
  // A thread's generator starts as if seeded with 1.
  t->replayed = replay(1u, t->out.size());
  return 0;
}

// Windows' generator is per thread: a thread's draws are its own sequence,
// which another thread's srand() and draws do not move, and its draws move
// no other thread's. Each thread runs while the other waits for it.
void generator_per_thread(Report& r) {
  constexpr size_t n = 1000;
  Instance inst(d, 2 * n);
  fill_inputs(inst);
  std::fill(inst.probability.begin(), inst.probability.end(), 0.5f);
  std::srand(4711);
  inst.connect_at(0);
  inst.run(n);
  ThreadRun t{inst.in1, inst.in2, inst.probability, std::vector<float>(n), {}};
  t.in1.resize(n);
  t.in2.resize(n);
  t.probability.resize(n);
  HANDLE thread = CreateThread(nullptr, 0, run_in_new_thread, &t, 0, nullptr);
  if (thread == nullptr) {
    r.fault("CreateThread fails");
    return;
  }
  WaitForSingleObject(thread, INFINITE);
  CloseHandle(thread);
  inst.connect_at(n);
  inst.run(n);
  // This thread's draws: its own sequence from 4711, unbroken.
  expect_rule(r, inst, replay(4711u, 2 * n));
  // The other's: a fresh sequence, not this thread's.
  size_t wrong = 0;
  for (size_t i = 0; i < n; ++i) {
    const bool first = takes_input1(t.replayed[i], t.probability[i]);
    wrong += bits(t.out[i]) != bits(first ? t.in1[i] : t.in2[i]);
  }
  if (wrong != 0) {
    r.fault("the new thread's %lu samples: %lu not from its own sequence",
            static_cast<unsigned long>(n), static_cast<unsigned long>(wrong));
  }
  r.note("a new thread draws from seed 1 after this one's srand(4711) and "
         "%lu draws; this one's sequence goes on unmoved",
         static_cast<unsigned long>(n));
}

// The test signal that every host check is fed, judged by its judge.
void test_signal_judged(Report& r) {
  const long frames = test_signal::frames(true);
  Instance inst(d, static_cast<size_t>(frames));
  for (long i = 0; i < frames; ++i) {
    const test_signal::Frame f = test_signal::at(i);
    const size_t at = static_cast<size_t>(i);
    inst.in1[at] = f.input1;
    inst.in2[at] = f.input2;
    inst.probability[at] = f.probability;
  }
  run_in_blocks(inst, 4096);
  const test_signal::Verdict v =
      test_signal::judge(inst.out.data(), frames, 1, true);
  if (!v.pass) {
    r.fault("the judge fails it:\n%s", v.report.c_str());
  }
  r.note("%ld/%ld samples exact, every segment within its bounds", v.exact,
         v.needed);
}

struct Case {
  const char* name;
  void (*run)(Report&);
  bool before_load; // runs with the DLL not yet loaded by the harness
};

// In this order: the first two load the DLL themselves.
const Case cases[] = {
    {"floating_point_state", floating_point_state, true},
    {"load_and_unload", load_and_unload, true},
    {"descriptor_table", descriptor_table, false},
    {"imports_and_calls", imports_and_calls, false},
    {"rule_at_rand_max", rule_at_rand_max, false},
    {"rule_at_the_ties", rule_at_the_ties, false},
    {"rule_mixed", rule_mixed, false},
    {"out_of_range", out_of_range, false},
    {"bit_for_bit", bit_for_bit, false},
    {"in_place", in_place, false},
    {"unconnected", unconnected, false},
    {"reconnection", reconnection, false},
    {"two_instances", two_instances, false},
    {"block_lengths", block_lengths, false},
    {"zero_probability", zero_probability, false},
    {"generator_per_thread", generator_per_thread, false},
    {"test_signal", test_signal_judged, false},
};

} // namespace

int main(int argc, char** argv) {
  if (argc == 2 && std::strcmp(argv[1], "--list") == 0) {
    for (const Case& c : cases) {
      std::printf("%s\n", c.name);
    }
    return 0;
  }
  if (argc < 2 || argv[1][0] == '-') {
    std::fprintf(stderr, "usage: tovric_harness.exe DLL [CASE...] | --list\n");
    return 2;
  }
  dll_path = argv[1];
  std::vector<const Case*> chosen;
  for (int i = 2; i < argc; ++i) {
    const Case* found = nullptr;
    for (const Case& c : cases) {
      if (std::strcmp(c.name, argv[i]) == 0) {
        found = &c;
      }
    }
    if (found == nullptr) {
      std::fprintf(stderr, "tovric_harness: no case %s (--list names them)\n",
                   argv[i]);
      return 2;
    }
    chosen.push_back(found);
  }
  if (chosen.empty()) {
    for (const Case& c : cases) {
      chosen.push_back(&c);
    }
  }
  std::stable_sort(chosen.begin(), chosen.end(),
                   [](const Case* a, const Case* b) {
                     return a->before_load && !b->before_load;
                   });
  int failed = 0;
  for (const Case* c : chosen) {
    if (!c->before_load && !load()) {
      return 2;
    }
    Report r{c->name, true, 0, {}};
    c->run(r);
    std::printf("%s: %s: %s\n", r.pass ? "pass" : "FAIL", c->name,
                r.pass ? r.detail.c_str() : "see above");
    std::fflush(stdout);
    failed += r.pass ? 0 : 1;
  }
  std::printf(
      "%lu of %lu cases passed on %s\n",
      static_cast<unsigned long>(chosen.size() - static_cast<size_t>(failed)),
      static_cast<unsigned long>(chosen.size()), dll_path);
  return failed == 0 ? 0 : 1;
}
