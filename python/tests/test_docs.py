# SPDX-License-Identifier: MIT
# The documentation's examples run as written: the python blocks of docs/python.md and the
# README, and the docstrings' examples; the type stubs name what the package has.
import ast
import doctest
import os
import re
import warnings

import pytest

import quarvex

SOURCE = os.environ.get("QUARVEX_SOURCE_DIR",
                        os.path.abspath(os.path.join(os.path.dirname(__file__), "..", "..")))
FLAGS = doctest.ELLIPSIS | doctest.NORMALIZE_WHITESPACE


def python_blocks(path):
    with open(path, encoding="utf-8") as f:
        text = f.read()
    return re.findall(r"```python\n(.*?)```", text, flags=re.S)


@pytest.mark.parametrize("document", ["docs/python.md", "README.md"])
def test_examples_of_the_documents(document):
    blocks = python_blocks(os.path.join(SOURCE, document))
    assert blocks, f"{document} has no python example"
    parser = doctest.DocTestParser()
    test = parser.get_doctest("\n".join(blocks), {}, document, document, 0)
    assert test.examples
    runner = doctest.DocTestRunner(optionflags=FLAGS)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quarvex.DroppedSymbolWarning)
        runner.run(test)
    assert runner.summarize(verbose=False).failed == 0


def test_examples_of_the_docstrings():
    results = doctest.testmod(quarvex, optionflags=FLAGS)
    assert results.attempted > 10 and results.failed == 0
    results = doctest.testmod(quarvex._quarvex, optionflags=FLAGS)
    assert results.failed == 0


def _stub_names(name):
    path = os.path.join(os.path.dirname(quarvex.__file__), name)
    with open(path, encoding="utf-8") as f:
        tree = ast.parse(f.read())
    names = set()
    for node in ast.walk(tree):
        if isinstance(node, (ast.FunctionDef, ast.ClassDef)):
            names.add(node.name)
        elif isinstance(node, ast.alias):
            names.add(node.asname or node.name)
    return tree, names


def test_the_stubs_name_every_function_class_and_property():
    _, package = _stub_names("__init__.pyi")
    assert set(quarvex.__all__) <= package
    tree, module = _stub_names("_quarvex.pyi")
    for node in tree.body:
        if not isinstance(node, ast.ClassDef) or node.name.startswith("_"):
            continue
        if issubclass(getattr(quarvex, node.name), BaseException):
            continue
        declared = {f.name for f in ast.walk(node) if isinstance(f, ast.FunctionDef)}
        for base in node.bases:  # properties shared through _Subject
            for other in tree.body:
                if isinstance(other, ast.ClassDef) and other.name == getattr(base, "id", ""):
                    declared |= {f.name for f in ast.walk(other)
                                 if isinstance(f, ast.FunctionDef)}
        real = {n for n in dir(getattr(quarvex, node.name)) if not n.startswith("_")}
        assert real <= declared, (node.name, real - declared)
