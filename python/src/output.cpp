// SPDX-License-Identifier: MIT
// write_csv(): results as quarvex-cli's --format csv writes them, byte for byte.
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "common.h"
#include "engine/numbers.h"
#include "high_res.h"
#include "parts.h"
#include "unit.h"

namespace quarvex::python {

namespace {

// Where the text goes: a file, through a temporary file beside it that replaces it only when
// complete, or a string.
class CsvSink {
  public:
    explicit CsvSink(const std::string* path) {
        if (!path) return;
        m_strTarget = *path;
        m_strTemporary = *path + ".tmp-XXXXXX";
        const int fd = mkstemp(m_strTemporary.data());
        if (fd < 0) {
            m_nError = errno;
            m_strTemporary.clear();
            return;
        }
        m_pFile = fdopen(fd, "wb");
        if (!m_pFile) {
            m_nError = errno;
            close(fd);
        }
    }
    ~CsvSink() {
        if (m_pFile) std::fclose(m_pFile);
        if (!m_strTemporary.empty()) std::remove(m_strTemporary.c_str());
    }
    CsvSink(const CsvSink&) = delete;
    CsvSink& operator=(const CsvSink&) = delete;

    std::string& Buffer() { return m_buffer; }
    void FlushIfFull() {
        if (m_pFile && m_buffer.size() >= (1u << 20)) Flush();
    }
    // False with errno's value in Error() when the file could not be written.
    bool Finish() {
        if (!m_pFile) return m_nError == 0;
        Flush();
        const int closed = std::fclose(m_pFile);
        m_pFile = nullptr;
        if (closed != 0 && m_nError == 0) m_nError = errno;
        if (m_nError == 0 && std::rename(m_strTemporary.c_str(), m_strTarget.c_str()) != 0) {
            m_nError = errno;
        }
        if (m_nError == 0) m_strTemporary.clear();
        return m_nError == 0;
    }
    int Error() const { return m_nError; }

  private:
    void Flush() {
        if (m_nError == 0 && !m_buffer.empty() &&
            std::fwrite(m_buffer.data(), 1, m_buffer.size(), m_pFile) != m_buffer.size()) {
            m_nError = errno != 0 ? errno : EIO;
        }
        m_buffer.clear();
    }

    std::string m_strTarget;
    std::string m_strTemporary;
    std::FILE* m_pFile = nullptr;
    int m_nError = 0;
    std::string m_buffer;
};

enum class Kind { Pattern, Fine, Centroids, Profile };

template <typename Result>
bool AllOf(const py::tuple& items) {
    for (py::handle item : items) {
        if (!py::isinstance<Result>(item)) return false;
    }
    return true;
}

// "formula," or "formula,ion," of a result.
void Lead(std::string& lead, const Subject& s, bool ions) {
    lead.clear();
    AppendCsvField(lead, s.formula);
    lead += ',';
    if (ions) {
        AppendCsvField(lead, s.ion);
        lead += ',';
    }
}

template <typename Result>
std::vector<const Result*> Pointers(const py::tuple& items) {
    std::vector<const Result*> list;
    list.reserve(items.size());
    for (py::handle item : items) list.push_back(&item.cast<const Result&>());
    return list;
}

template <typename Result>
bool AnyIon(const std::vector<const Result*>& list) {
    for (const Result* r : list) {
        if (!r->ion.empty()) return true;
    }
    return false;
}

}  // namespace

py::object WriteCsv(py::handle results, py::handle path) {
    PyObject* tuple = PySequence_Tuple(results.ptr());
    if (tuple == nullptr) throw py::error_already_set();
    const auto items = py::reinterpret_steal<py::tuple>(tuple);
    if (items.size() == 0) throw InputError("no results to write (results=)");
    Kind kind;
    if (AllOf<PatternResult>(items)) {
        kind = Kind::Pattern;
    } else if (AllOf<FineResult>(items)) {
        kind = Kind::Fine;
    } else if (AllOf<ProfileResult>(items)) {
        kind = Kind::Profile;
    } else if (AllOf<HighResResult>(items)) {
        kind = Kind::Centroids;
    } else {
        throw py::type_error(
            "write_csv() takes a list of one kind of result: Pattern, FineStructure, Centroids "
            "or Profile");
    }
    std::string target;
    const bool toFile = !path.is_none();
    if (toFile) {
        py::object os = py::module_::import("os");
        target = os.attr("fsdecode")(os.attr("fspath")(path)).cast<std::string>();
    }

    std::vector<const PatternResult*> patterns;
    std::vector<const FineResult*> fines;
    std::vector<const HighResResult*> highRes;
    bool ions = false;
    switch (kind) {
        case Kind::Pattern:
            patterns = Pointers<PatternResult>(items);
            ions = AnyIon(patterns);
            break;
        case Kind::Fine:
            fines = Pointers<FineResult>(items);
            ions = AnyIon(fines);
            break;
        case Kind::Centroids:
            highRes = Pointers<HighResResult>(items);
            ions = AnyIon(highRes);
            break;
        case Kind::Profile:
            for (const ProfileResult* r : Pointers<ProfileResult>(items)) highRes.push_back(r);
            ions = AnyIon(highRes);
            break;
    }

    std::size_t rows = 0;
    bool ok = false;
    int error = 0;
    std::string text;
    {
        py::gil_scoped_release release;
        CsvSink sink(toFile ? &target : nullptr);
        std::string& out = sink.Buffer();
        std::string lead;
        out += ions ? "formula,ion,mz," : "formula,mass,";
        switch (kind) {
            case Kind::Pattern:
                out += "intensity\n";
                for (const PatternResult* r : patterns) {
                    Lead(lead, *r, ions);
                    for (std::size_t i = 0; i < r->mz.size(); ++i) {
                        out += lead;
                        AppendShortest(out, r->mz[i]);
                        out += ',';
                        AppendShortest(out, static_cast<float>(r->intensity[i]));
                        out += '\n';
                    }
                    rows += r->mz.size();
                    sink.FlushIfFull();
                }
                break;
            case Kind::Fine:
                out += "probability,composition\n";
                for (const FineResult* r : fines) {
                    Lead(lead, *r, ions);
                    for (std::size_t i = 0; i < r->mz.size(); ++i) {
                        out += lead;
                        AppendShortest(out, r->mz[i]);
                        out += ',';
                        AppendShortest(out, r->probability[i]);
                        out += ',';
                        if (r->bCompositions) {
                            const std::uint32_t* c = &r->compositions[i * r->width];
                            for (std::size_t k = 0; k < r->width && c[k] != 0; ++k) {
                                out += static_cast<char>(c[k]);
                            }
                        }
                        out += '\n';
                        if ((i & 0xFFFF) == 0xFFFF) sink.FlushIfFull();
                    }
                    rows += r->mz.size();
                    sink.FlushIfFull();
                }
                break;
            case Kind::Centroids:
                out += "intensity,composition\n";
                for (const HighResResult* r : highRes) {
                    Lead(lead, *r, ions);
                    for (std::size_t i = 0; i < r->centroidMz.size(); ++i) {
                        out += lead;
                        AppendShortest(out, r->centroidMz[i]);
                        out += ',';
                        AppendShortest(out, r->centroidIntensity[i]);
                        out += ',';
                        AppendCsvField(out, PartsText(r->parts[i]));
                        out += '\n';
                    }
                    rows += r->centroidMz.size();
                    sink.FlushIfFull();
                }
                break;
            case Kind::Profile:
                out += "intensity\n";
                for (const HighResResult* r : highRes) {
                    Lead(lead, *r, ions);
                    for (std::size_t i = 0; i < r->profileMz.size(); ++i) {
                        out += lead;
                        AppendShortest(out, r->profileMz[i]);
                        out += ',';
                        AppendShortest(out, r->profileIntensity[i]);
                        out += '\n';
                    }
                    rows += r->profileMz.size();
                    sink.FlushIfFull();
                }
                break;
        }
        if (!toFile) text = std::move(out);
        ok = sink.Finish();
        error = sink.Error();
    }
    if (!ok) {
        errno = error;
        PyErr_SetFromErrnoWithFilename(PyExc_OSError, target.c_str());
        throw py::error_already_set();
    }
    if (!toFile) return py::str(text);
    return py::int_(rows);
}

void BindOutput(py::module_& m) { m.def("_write_csv", &WriteCsv); }

}  // namespace quarvex::python
