// SPDX-License-Identifier: MIT
// Arguments, errors, interrupts and array views of the Python module.
#include "common.h"

#include <sched.h>

#include <charconv>
#include <cmath>

#include "engine/formula_text.h"

namespace quarvex::python {

namespace {

py::handle g_inputError;
py::handle g_droppedWarning;

constexpr std::size_t kMaxShownValue = 80;

}  // namespace

void SetErrorTypes(py::handle inputError, py::handle droppedWarning) {
    g_inputError = inputError;
    g_droppedWarning = droppedWarning;
}
py::handle InputErrorType() { return g_inputError; }
py::handle DroppedSymbolWarningType() { return g_droppedWarning; }

std::string InputMessage(std::string_view message, std::string_view value,
                         std::string_view argument) {
    std::string text(message);
    text += ": \"";
    if (value.size() > kMaxShownValue) {
        text += value.substr(0, kMaxShownValue);
        text += "...";
    } else {
        text += value;
    }
    text += "\" (";
    text += argument;
    text += "=)";
    return text;
}

void ThrowInput(std::string_view message, std::string_view value, std::string_view argument) {
    throw InputError(InputMessage(message, value, argument));
}

void ThrowResultError(const Subject& result, std::string_view argument) {
    if (result.bOutOfMemory) throw std::bad_alloc();
    std::string value = result.formula;
    std::string named(argument);
    const bool single = argument == "formula";
    if (result.errorArgument == "ion") {
        value += ' ';
        value += result.ion;
        named = single ? "ion" : named + "=, ion";
    } else if (!result.errorArgument.empty() && result.errorArgument != "formula") {
        named += "=, " + result.errorArgument;
    }
    ThrowInput(result.error, value, named);
}

py::tuple SubjectState(const Subject& s) {
    return py::make_tuple(s.formula, s.ion, s.z, static_cast<int>(s.charge), s.expanded, s.dropped,
                          s.error, s.errorArgument);
}

void SubjectFromState(const py::tuple& state, Subject& s) {
    if (state.size() != 8) throw std::runtime_error("quarvex: unknown pickled state");
    s.formula = state[0].cast<std::string>();
    s.ion = state[1].cast<std::string>();
    s.z = state[2].cast<int>();
    s.charge = state[3].cast<int>();
    s.expanded = state[4].cast<std::string>();
    s.dropped = state[5].cast<std::vector<std::string>>();
    s.error = state[6].cast<std::string>();
    s.errorArgument = state[7].cast<std::string>();
}

std::string_view TextView(py::handle value, std::string_view argument) {
    if (!PyUnicode_Check(value.ptr())) {
        throw py::type_error(std::string(argument) + " must be a str, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    Py_ssize_t size = 0;
    const char* data = PyUnicode_AsUTF8AndSize(value.ptr(), &size);
    if (data == nullptr) throw py::error_already_set();  // lone surrogates
    return {data, static_cast<std::size_t>(size)};
}

bool TypeFormula(std::string_view given, std::string& typed, std::string& error) {
    typed = NormalizeFormulaText(given);
    if (typed.size() <= kMaxFormulaChars) return true;
    error = "Enter no more than 1024 characters.";
    return false;
}

float ReadLimit(py::handle limit) {
    if (PyUnicode_Check(limit.ptr())) {
        const std::string text(TextView(limit, "limit"));
        if (text.size() > kMaxLimitChars) {
            ThrowInput("Enter no more than 28 characters.", text, "limit");
        }
        return ReadIntensityLimit(text.c_str());
    }
    if (PyBool_Check(limit.ptr()) || !(PyFloat_Check(limit.ptr()) || PyLong_Check(limit.ptr()) ||
                                       PyObject_HasAttrString(limit.ptr(), "__float__"))) {
        throw py::type_error("limit must be a number or a str, not " +
                             std::string(py::str(py::type::handle_of(limit).attr("__name__"))));
    }
    // The shortest text of a double reads back to the same double, so the text the window
    // would read is the number itself: single precision, then / 1000 when positive.
    const double value = py::cast<double>(limit);
    float result = static_cast<float>(value);
    if (result > 0) result = result / kLimitDivisor;
    return result;
}

namespace {

ChargeState ReadChargeState(py::handle charge) {
    if (PyUnicode_Check(charge.ptr())) {
        const std::string_view text = TextView(charge, "charge");
        if (text == "neutral") return kNeutral;
        if (text == "positive") return kPositive;
        if (text == "negative") return kNegative;
        ThrowInput("charge is neutral, positive or negative", text, "charge");
    }
    if (PyLong_Check(charge.ptr()) && !PyBool_Check(charge.ptr())) {
        const long value = py::cast<long>(charge);
        if (value >= -1 && value <= 1) return static_cast<ChargeState>(value);
        ThrowInput("charge is neutral, positive or negative (0, 1 or -1)", std::to_string(value),
                   "charge");
    }
    throw py::type_error("charge must be \"neutral\", \"positive\" or \"negative\"");
}

}  // namespace

ChargeState ReadCharge(py::handle charge, bool withIon) {
    const ChargeState state = ReadChargeState(charge);
    if (withIon && state != kNeutral) {
        throw InputError("ion and charge cannot be combined: the ion sets the charge (charge=)");
    }
    return state;
}

const char* ChargeName(ChargeState charge) {
    return charge == kPositive ? "positive" : charge == kNegative ? "negative" : "neutral";
}

bool ReadIon(py::handle ion, Ion& out, std::string_view argument) {
    if (ion.is_none()) return false;
    const std::string_view text = TextView(ion, argument);
    std::string error;
    if (!ParseIon(text, out, error)) ThrowInput(error, text, argument);
    return true;
}

int ReadThreads(py::handle threads) {
    if (threads.is_none()) {
        cpu_set_t set;
        CPU_ZERO(&set);
        if (sched_getaffinity(0, sizeof set, &set) == 0) return std::max(1, CPU_COUNT(&set));
        return static_cast<int>(std::max(1u, std::thread::hardware_concurrency()));
    }
    if (!PyLong_Check(threads.ptr()) || PyBool_Check(threads.ptr())) {
        throw py::type_error("threads must be None or an int");
    }
    const long long value = py::cast<long long>(threads);
    if (value < 1 || value > 1024) {
        ThrowInput("threads is None (every core) or a count from 1 to 1024", std::to_string(value),
                   "threads");
    }
    return static_cast<int>(value);
}

bool ReadRaise(py::handle errors) {
    const std::string_view text = TextView(errors, "errors");
    if (text == "raise") return true;
    if (text == "keep") return false;
    ThrowInput("errors is \"raise\" or \"keep\"", text, "errors");
}

std::string NumberText(py::handle value, std::string_view argument) {
    if (PyUnicode_Check(value.ptr())) return std::string(TextView(value, argument));
    if (PyBool_Check(value.ptr())) {
        throw py::type_error(std::string(argument) + " must be a number or a str, not bool");
    }
    if (PyLong_Check(value.ptr())) return py::str(value);
    if (PyFloat_Check(value.ptr()) || PyObject_HasAttrString(value.ptr(), "__float__")) {
        const double number = py::cast<double>(value);
        char buffer[32];
        const auto end = std::to_chars(buffer, buffer + sizeof buffer, number).ptr;
        return std::string(buffer, end);
    }
    throw py::type_error(std::string(argument) + " must be a number or a str, not " +
                         std::string(py::str(py::type::handle_of(value).attr("__name__"))));
}

double ReadNumber(py::handle value, std::string_view argument) {
    if (PyBool_Check(value.ptr()) || PyUnicode_Check(value.ptr()) ||
        !(PyFloat_Check(value.ptr()) || PyLong_Check(value.ptr()) ||
          PyObject_HasAttrString(value.ptr(), "__float__"))) {
        throw py::type_error(std::string(argument) + " must be a number, not " +
                             std::string(py::str(py::type::handle_of(value).attr("__name__"))));
    }
    return py::cast<double>(value);
}

Interrupts::Interrupts()
    : m_owner(std::this_thread::get_id()), m_next(std::chrono::steady_clock::now()) {}

bool Interrupts::Poll() {
    if (m_bStop.load(std::memory_order_relaxed)) return false;
    if (std::this_thread::get_id() != m_owner) return true;
    const auto now = std::chrono::steady_clock::now();
    if (now < m_next) return true;
    m_next = now + std::chrono::milliseconds(20);
    const PyGILState_STATE state = PyGILState_Ensure();
    const int raised = PyErr_CheckSignals();
    PyGILState_Release(state);
    if (raised == 0) return true;
    m_bInterrupted = true;
    Stop();
    return false;
}

void Interrupts::ThrowIfInterrupted() const {
    if (m_bInterrupted) throw py::error_already_set();
}

py::array DoubleView(const double* data, std::size_t count, py::handle owner, std::size_t stride) {
    static const double kNone = 0;  // numpy allocates for a null pointer: never hand it one
    py::array array(py::dtype::of<double>(), {static_cast<py::ssize_t>(count)},
                    {static_cast<py::ssize_t>(stride)}, data != nullptr ? data : &kNone, owner);
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

py::array DoubleView(const std::vector<double>& values, py::handle owner) {
    return DoubleView(values.data(), values.size(), owner);
}

py::array DoubleView(const LargeDoubles& values, py::handle owner) {
    return DoubleView(values.data(), values.size(), owner);
}

py::array IntView(const std::vector<std::int32_t>& values, py::handle owner) {
    static const std::int32_t kNone = 0;
    py::array array(py::dtype::of<std::int32_t>(), {static_cast<py::ssize_t>(values.size())},
                    {static_cast<py::ssize_t>(sizeof(std::int32_t))},
                    values.empty() ? &kNone : values.data(), owner);
    py::detail::array_proxy(array.ptr())->flags &= ~py::detail::npy_api::NPY_ARRAY_WRITEABLE_;
    return array;
}

double SinglePrecisionDecimal(float value) {
    char buffer[32];
    const auto end = std::to_chars(buffer, buffer + sizeof buffer, value).ptr;
    double result = value;
    std::from_chars(buffer, end, result);
    return result;
}

void WarnDropped(std::string_view subject, const std::vector<std::string>& dropped,
                 std::size_t moreFormulas) {
    std::string text(subject);
    text += ": dropped ";
    const char* separator = "";
    for (const std::string& symbol : dropped) {
        text += separator;
        text += '"';
        text += symbol;
        text += '"';
        separator = ", ";
    }
    text += dropped.size() == 1 ? " (not an element or abbreviation)"
                                : " (not elements or abbreviations)";
    if (moreFormulas > 0) {
        text += "; symbols were dropped from " + std::to_string(moreFormulas) +
                (moreFormulas == 1 ? " more formula" : " more formulas") + " (see .dropped)";
    }
    if (PyErr_WarnEx(g_droppedWarning.ptr(), text.c_str(), 2) != 0) throw py::error_already_set();
}

}  // namespace quarvex::python
