// SPDX-License-Identifier: MIT
// The extension module quarvex._quarvex: the engine's calculations for the package quarvex.
#include <pybind11/pybind11.h>

#include "common.h"
#include "parts.h"

namespace py = pybind11;

PYBIND11_MODULE(_quarvex, m) {
    using namespace quarvex::python;
    m.doc() = "The Quarvex engine for Python; use the package quarvex, which wraps it.";
    m.attr("__version__") = QUARVEX_VERSION;

    auto& inputError = py::register_exception<InputError>(m, "InputError", PyExc_ValueError);
    inputError.attr("__doc__") =
        "An argument the engine refused: the engine's message, the value and the keyword "
        "argument to change, 'Bad Formula: \"C6H6Xx\" (formula=)'. A ValueError.";
    py::object warning = py::reinterpret_steal<py::object>(PyErr_NewExceptionWithDoc(
        "quarvex._quarvex.DroppedSymbolWarning",
        "A symbol of a formula was neither element nor abbreviation and was dropped "
        "('M' of 'DMSO'); the result is that of the rest.",
        PyExc_UserWarning, nullptr));
    if (!warning) throw py::error_already_set();
    m.attr("DroppedSymbolWarning") = warning;
    SetErrorTypes(inputError, warning);

    BindUnit(m);
    BindHighRes(m);
    BindFinder(m);
    BindSequence(m);
    BindTables(m);
    BindOutput(m);
}
