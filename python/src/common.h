// SPDX-License-Identifier: MIT
// What the parts of the Python module share: arguments read into the engine's terms, errors.
#pragma once

#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>
#include <pybind11/stl.h>
#include <sys/mman.h>

#include <atomic>
#include <chrono>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "engine/ion.h"
#include "engine/isotope_pattern.h"

namespace quarvex::python {

namespace py = pybind11;

// An argument the engine refused, raised as quarvex.InputError (a ValueError). The text is
// the engine's message, the value and the keyword argument to change:
//   Bad Formula: "C6H6Xx" (formula=)
//   Bad Formula: "C6H6Xx" (formulas[3]=)      in a batch, with the item's position
class InputError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// 'MESSAGE: "VALUE" (ARGUMENT=)'; the value is cut to 80 characters.
std::string InputMessage(std::string_view message, std::string_view value,
                         std::string_view argument);
[[noreturn]] void ThrowInput(std::string_view message, std::string_view value,
                             std::string_view argument);

// What every result of a molecule or an ion holds.
struct Subject {
    std::string formula;            // as given
    std::string ion;                // "[M+H]+"; empty for a molecule
    int z = 0;                      // the ion's charge, +-1 for a radical ion, 0: masses in Da
    ChargeState charge = kNeutral;  // of a molecule (kNeutral for an ion)
    std::string expanded;           // the expanded formula, or the ion's composition
    std::vector<std::string> dropped;
    std::string error;          // empty after a success
    std::string errorArgument;  // the keyword argument it is about: "formula", "ion", "limit"
    bool bOutOfMemory = false;
};

// Raises a result's error: MemoryError, or InputError naming `argument` for a single call
// ("formula") or the item of a batch ("formulas[3]"), with the ion or another argument when
// the error is about it: 'Bad Formula: "C6H6Xx" (formula=)', '... (formulas[3]=, ion=)'.
[[noreturn]] void ThrowResultError(const Subject& result, std::string_view argument);

// A formula longer than this is refused, as the window's formula entry refuses it.
inline constexpr std::size_t kMaxFormulaChars = 1024;
// An intensity limit typed longer than this is refused, as the window's entry refuses it.
inline constexpr std::size_t kMaxLimitChars = 28;

// The UTF-8 of a str (numpy's str_ too); TypeError naming `argument` for anything else. The
// view points into the str's own UTF-8 copy and lives as long as the str.
std::string_view TextView(py::handle value, std::string_view argument);
// The formula text as the window's entry takes it (NormalizeFormulaText: pasted subscripts
// and hydrate dots read). False with the window's message for more than 1024 characters.
bool TypeFormula(std::string_view given, std::string& typed, std::string& error);

// The intensity limit as the window reads its entry: a str as typed ("0.000001"), or a
// number, read as the shortest text that gives it back (1e-06 reads as "1e-06": the same
// number as "0.000001"). Both give ReadIntensityLimit's value: 1e-6 -> 1e-9 absolute.
float ReadLimit(py::handle limit);
// "neutral", "positive", "negative" (or 0, 1, -1). With an ion (`withIon`) only neutral: the
// ion sets the charge.
ChargeState ReadCharge(py::handle charge, bool withIon);
// None (false), or an ion as mass spectrometrists write it, "[M+H]+".
bool ReadIon(py::handle ion, Ion& out, std::string_view argument);
// None: every core this process may run on; else a count from 1 to 1024.
int ReadThreads(py::handle threads);
// errors="raise" (true) or "keep" (false).
bool ReadRaise(py::handle errors);
// The text of a number or str argument, as the engine's text readers take it ("60000@200",
// 60000 -> "60000", 2.5 -> "2.5").
std::string NumberText(py::handle value, std::string_view argument);

// A real number (int, float, numpy scalar; not bool or str); TypeError naming `argument`.
double ReadNumber(py::handle value, std::string_view argument);

// "neutral", "positive", "negative".
const char* ChargeName(ChargeState charge);

// Ctrl-C during long work. The engine's progress reports call Poll(); on the thread that
// called into the module -- the only one where Python runs signal handlers -- it takes the
// GIL for a moment, at most every 20 ms, and runs PyErr_CheckSignals. A handler that raises
// (KeyboardInterrupt) leaves its exception set and stops the work; every thread of a batch
// shares one Interrupts and stops with it.
class Interrupts {
  public:
    Interrupts();
    // False: stop now. From any thread, with or without the GIL.
    bool Poll();
    void Stop() { m_bStop.store(true, std::memory_order_relaxed); }
    bool Stopped() const { return m_bStop.load(std::memory_order_relaxed); }
    // With the GIL held: throws the exception a signal handler raised, if one did.
    void ThrowIfInterrupted() const;

  private:
    std::thread::id m_owner;
    std::atomic<bool> m_bStop{false};
    bool m_bInterrupted = false;  // written by the owner thread only
    std::chrono::steady_clock::time_point m_next;
};

// The allocator of large result buffers (fine structures: ten million isotopologues take
// 160 MB). A buffer of 4 MB or more is 2 MB aligned and marked for transparent huge pages,
// so that it is faulted in 2 MB at a time: the albumin's fine structure at coverage 0.999
// (two arrays of 947,005 doubles) takes 8 faults rather than 3,700, which in a virtual
// machine cost up to 10 us each, 40 ms in all -- three times the calculation. Where the
// kernel gives no huge pages the hint changes nothing. Smaller buffers come from malloc.
template <typename T>
struct LargeBufferAllocator {
    using value_type = T;
    static constexpr std::size_t kHugePage = std::size_t{2} << 20;
    static constexpr std::size_t kHugeFrom = std::size_t{4} << 20;

    LargeBufferAllocator() = default;
    template <typename U>
    LargeBufferAllocator(const LargeBufferAllocator<U>&) {}

    T* allocate(std::size_t n) {
        if (n > std::numeric_limits<std::size_t>::max() / sizeof(T) - kHugePage) {
            throw std::bad_alloc();
        }
        const std::size_t bytes = n * sizeof(T);
        void* p = nullptr;
        if (bytes >= kHugeFrom) {
            const std::size_t rounded = (bytes + kHugePage - 1) / kHugePage * kHugePage;
            if (posix_memalign(&p, kHugePage, rounded) != 0) p = nullptr;
            if (p != nullptr) madvise(p, rounded, MADV_HUGEPAGE);
        } else {
            p = std::malloc(bytes);
        }
        if (p == nullptr) throw std::bad_alloc();
        return static_cast<T*>(p);
    }
    void deallocate(T* p, std::size_t) { std::free(p); }
    template <typename U>
    bool operator==(const LargeBufferAllocator<U>&) const {
        return true;
    }
};
using LargeDoubles = std::vector<double, LargeBufferAllocator<double>>;

// A read-only float64 array over `count` values from `data`, `stride` bytes apart, kept
// alive by `owner` (the result object that holds them): no copy.
py::array DoubleView(const double* data, std::size_t count, py::handle owner,
                     std::size_t stride = sizeof(double));
py::array DoubleView(const std::vector<double>& values, py::handle owner);
py::array DoubleView(const LargeDoubles& values, py::handle owner);
// The same for int32 counts.
py::array IntView(const std::vector<std::int32_t>& values, py::handle owner);

// The shortest decimal text of a single-precision value read back as a double: the number
// quarvex-cli prints. 6.6f (6.599999904632568) -> 6.6.
double SinglePrecisionDecimal(float value);

// Warns with quarvex.DroppedSymbolWarning:
// 'DMSO: dropped "M" (not an element or abbreviation)'.
void WarnDropped(std::string_view subject, const std::vector<std::string>& dropped,
                 std::size_t moreFormulas = 0);

// One warning for a batch: the first result with dropped symbols named, the others
// counted. Failed results are left out: their error says what went wrong.
template <typename Result>
void WarnDroppedInBatch(const std::vector<Result>& results) {
    const Result* first = nullptr;
    std::size_t more = 0;
    for (const Result& r : results) {
        if (r.dropped.empty() || !r.error.empty()) continue;
        if (first == nullptr) {
            first = &r;
        } else {
            ++more;
        }
    }
    if (first != nullptr) WarnDropped(first->formula, first->dropped, more);
}

// The module's exception and warning types, set when the module is made.
py::handle InputErrorType();
py::handle DroppedSymbolWarningType();
void SetErrorTypes(py::handle inputError, py::handle droppedWarning);

// The properties every result class shows of its Subject: formula, ion, z, charge,
// expanded, dropped, error, ok.
template <typename Result, typename... Options>
void AddSubjectProperties(py::class_<Result, Options...>& c) {
    c.def_readonly("formula", &Result::formula, "The formula as given.")
        .def_property_readonly(
            "ion",
            [](const Result& r) -> py::object {
                if (r.ion.empty()) return py::none();
                return py::str(r.ion);
            },
            "The ion as written back ('[M+H]+'), or None for a molecule.")
        .def_readonly("z", &Result::z,
                      "The charge the m/z are for: the ion's, 1 or -1 for a radical ion "
                      "(charge='positive' or 'negative'), 0 for the neutral molecule (Da).")
        .def_property_readonly(
            "charge",
            [](const Result& r) -> py::object {
                if (!r.ion.empty()) return py::none();
                return py::str(ChargeName(r.charge));
            },
            "'neutral', 'positive' or 'negative' for a molecule; None for an ion.")
        .def_readonly("expanded", &Result::expanded,
                      "The expanded formula, or an ion's composition ('C8H11N4O2').")
        .def_readonly("dropped", &Result::dropped,
                      "Symbols dropped as neither element nor abbreviation ('M' of 'DMSO').")
        .def_property_readonly(
            "error",
            [](const Result& r) -> py::object {
                if (r.error.empty()) return py::none();
                return py::str(r.error);
            },
            "Why there is no result (batches with errors='keep'), else None.")
        .def_property_readonly(
            "ok", [](const Result& r) { return r.error.empty(); },
            "True when the calculation succeeded.");
}

// A result's header for pickling, and back.
py::tuple SubjectState(const Subject& s);
void SubjectFromState(const py::tuple& state, Subject& s);
// A vector as bytes for pickling, and back.
template <typename Vector>
py::bytes VectorBytes(const Vector& values) {
    return py::bytes(reinterpret_cast<const char*>(values.data()),
                     values.size() * sizeof(typename Vector::value_type));
}
template <typename T, typename Vector = std::vector<T>>
Vector VectorFromBytes(py::handle bytes) {
    const std::string_view data = py::cast<py::bytes>(bytes);
    Vector values(data.size() / sizeof(T));
    if (!values.empty()) std::memcpy(values.data(), data.data(), values.size() * sizeof(T));
    return values;
}

}  // namespace quarvex::python
