// SPDX-License-Identifier: MIT
// quarvex-cli --jobs N: the same bytes on standard output and standard error, and the same
// status, as one thread, for every mode that runs on several threads.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "cli/jobs.h"
#include "tests/support/run_cli.h"
#include "tests/support/simple_centroids.h"

namespace quarvex::cli {
namespace {

using testing::CliRun;
using testing::RunCli;

// splitmix64 from a fixed seed: the same inputs on every run and platform.
class Random {
  public:
    explicit Random(std::uint64_t seed) : m_state(seed) {}
    std::uint64_t Next() {
        std::uint64_t z = (m_state += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    int Uniform(int low, int high) {
        return low + static_cast<int>(Next() % static_cast<std::uint64_t>(high - low + 1));
    }

  private:
    std::uint64_t m_state;
};

// `count` formulas, one a line: mostly small molecules, with about one in eight that fails
// (not a formula, too long for the entry, too large, an ion that cannot be made of it), gets
// a note (a dropped symbol) or needs quoting in csv, and blank lines.
std::string MixedFormulas(int count, std::uint64_t seed) {
    static const std::vector<std::string> kOdd = {"Xq",       "C6H6M",    "C6H6,CH4",
                                                  "H",        "C(",       "Zz9",
                                                  "C99999",   "\"C6H6\"", std::string(1100, 'C'),
                                                  "DMSO",     "",         "CuSO4.5H2O",
                                                  "[13C]6H6", "Fe(CN)6",  "H2O"};
    Random random(seed);
    std::string lines;
    for (int i = 0; i < count; ++i) {
        if (random.Uniform(0, 7) == 0) {
            lines += kOdd[random.Next() % kOdd.size()];
        } else {
            lines += "C" + std::to_string(random.Uniform(1, 40));
            lines += "H" + std::to_string(random.Uniform(1, 80));
            if (const int n = random.Uniform(0, 6)) lines += "N" + std::to_string(n);
            if (const int o = random.Uniform(0, 10)) lines += "O" + std::to_string(o);
            if (const int s = random.Uniform(0, 2)) lines += "S" + std::to_string(s);
        }
        lines += '\n';
    }
    return lines;
}

// `count` m/z values, one a line, with lines that are not values and blank lines mixed in.
std::string MixedValues(int count, double low, double high, std::uint64_t seed) {
    Random random(seed);
    std::string lines;
    for (int i = 0; i < count; ++i) {
        switch (random.Uniform(0, 15)) {
            case 0:
                lines += "abc";
                break;
            case 1:
                lines += "  ";
                break;
            case 2:
                lines += "-5";
                break;
            default: {
                char value[32];
                std::snprintf(
                    value, sizeof value, "%.5f",
                    low + (high - low) * static_cast<double>(random.Next() % 1000000) / 1e6);
                lines += value;
            }
        }
        lines += '\n';
    }
    return lines;
}

// `count` sequences, one a line, of `letters` (3 to 40 of them), with ProForma modifications
// now and then and about one in ten that fails (a letter that is no residue, a bracket left
// open, an unknown modification), and blank lines.
std::string MixedSequences(int count, const std::string& letters, bool peptide,
                           std::uint64_t seed) {
    static const std::vector<std::string> kOdd = {"PEP1TIDE",     "PEPT[Oxidation", "B",   "",
                                                  "M[Nonsense]K", "ACGU",           "ACGT"};
    Random random(seed);
    std::string lines;
    for (int i = 0; i < count; ++i) {
        if (random.Uniform(0, 9) == 0) {
            lines += kOdd[random.Next() % kOdd.size()];
        } else {
            const int length = random.Uniform(3, 40);
            if (peptide && random.Uniform(0, 7) == 0) lines += "[Acetyl]-";
            for (int k = 0; k < length; ++k) {
                const char letter = letters[random.Next() % letters.size()];
                lines += letter;
                if (peptide && letter == 'M' && random.Uniform(0, 2) == 0) lines += "[Oxidation]";
                if (peptide && letter == 'K' && random.Uniform(0, 4) == 0) lines += "[+15.9949]";
            }
        }
        lines += '\n';
    }
    return lines;
}

struct JobsCase {
    const char* name;
    std::vector<std::string> args;  // without --jobs
    int count;                      // formulas or values on standard input
};

// Every run of `args` with --jobs 2 and 3 against --jobs 1; the inputs include failures, so
// that the status is 1 and standard error has their messages in input order.
void ExpectSameAsOneJob(const std::vector<std::string>& args, const std::string& input) {
    std::vector<std::string> one = args;
    one.insert(one.begin(), {"--jobs", "1"});
    const CliRun single = RunCli(one, input);
    EXPECT_NE(single.out, "");
    EXPECT_NE(single.err, "");
    for (const char* jobs : {"2", "3"}) {
        std::vector<std::string> many = args;
        many.insert(many.begin(), {"--jobs", jobs});
        const CliRun run = RunCli(many, input);
        EXPECT_EQ(run.status, single.status) << "--jobs " << jobs;
        EXPECT_TRUE(run.out == single.out) << "--jobs " << jobs << ": standard output differs";
        EXPECT_EQ(run.err, single.err) << "--jobs " << jobs;
    }
}

TEST(CliJobs, FormulasComeOutAsFromOneJob) {
    const JobsCase cases[] = {
        {"report", {"C6H6", "-", "Xq"}, 3000},
        {"table", {"--format", "table", "--charge", "positive", "-"}, 3000},
        {"csv", {"--format", "csv", "--limit", "0.01", "-"}, 3000},
        {"json ions", {"--format", "json", "--ion", "[M+H]+,[M-H2O+H]+", "-"}, 2000},
        {"fine report", {"--fine", "--threshold", "0.001", "-"}, 2000},
        {"fine table", {"--fine", "--format", "table", "--threshold", "0.001", "-"}, 2000},
        {"fine csv", {"--fine", "--format", "csv", "--coverage", "0.99", "-"}, 2000},
        {"fine json", {"--fine", "--format", "json", "--ion", "[M+Na]+", "-"}, 1000},
        {"centroids", {"--resolution", "60000", "-"}, 2000},
        {"centroids csv",
         {"--resolution", "100000@200", "--instrument", "orbitrap", "--format", "csv", "-"},
         2000},
        {"profile json", {"--resolution", "30000", "--profile", "--format", "json", "-"}, 500},
        // The display cutoff, the notes (json "notes") and --strict's failures in their place.
        {"report cutoff strict", {"--min-intensity", "1", "--strict", "-"}, 2000},
        {"table cutoff", {"--format", "table", "--min-intensity", "5", "-"}, 2000},
        {"json cutoff notes", {"--format", "json", "--min-intensity", "0.5", "-"}, 2000},
        {"csv strict ions", {"--format", "csv", "--strict", "--ion", "[M+H]+,[M+Na]+", "-"}, 1500},
        {"centroids cutoff strict",
         {"--resolution", "60000", "--min-intensity", "2", "--strict", "--format", "json", "-"},
         1000},
        {"fine strict",
         {"--fine", "--strict", "--format", "csv", "--threshold", "0.01", "-"},
         1000},
        // --format summary: a row per formula and ion, written out after every formula.
        {"summary", {"--format", "summary", "--ion", "[M+H]+,[M-H]-", "-"}, 3000},
        {"summary strict", {"--format", "summary", "--strict", "--charge", "negative", "-"}, 3000},
        {"summary centroids", {"--resolution", "30000", "--format", "summary", "-"}, 1000},
    };
    for (const JobsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsOneJob(c.args, MixedFormulas(c.count, 7 + c.count));
    }
}

TEST(CliJobs, LabelsAndSequencesComeOutAsFromOneJob) {
    // Labels on the mixed formulas: those with fewer atoms than the label asks for fail alone.
    const std::string table = ::testing::TempDir() + "quarvex_jobs_isotopes.txt";
    {
        std::ofstream file(table);
        file << RunCli({"--isotope-table"}).out;
    }
    const JobsCase labelled[] = {
        {"report", {"--label", "13C2", "-"}, 1500},
        {"csv enriched",
         {"--label", "13C2,15N1", "--enrich", "13C=99", "--format", "csv", "-"},
         2000},
        {"table isotopes",
         {"--isotopes", table, "--enrich", "2H=50", "--format", "table", "-"},
         800},
        {"summary", {"--label", "13C3", "--ion", "[M+H]+", "--format", "summary", "-"}, 2000},
        {"fine marks",
         {"--fine", "--label", "13C2", "--mark-peaks", "--threshold", "0.001", "--format", "json",
          "-"},
         800},
        {"centroids marks cutoff",
         {"--resolution", "60000", "--label", "15N1", "--mark-peaks", "--min-intensity", "0.5",
          "--format", "csv", "-"},
         1000},
    };
    for (const JobsCase& c : labelled) {
        SCOPED_TRACE(c.name);
        ExpectSameAsOneJob(c.args, MixedFormulas(c.count, 3 + c.count));
    }
    std::remove(table.c_str());
    const std::string residues = "ACDEFGHIKLMNPQRSTVWY";
    const JobsCase peptides[] = {
        {"report", {"--peptide", "--fixed-mod", "Carbamidomethyl@C", "-"}, 800},
        {"json ions", {"--peptide", "--ion", "[M+H]+,[M+2H]2+", "--format", "json", "-"}, 800},
        {"centroids marks",
         {"--peptide", "--resolution", "60000", "--mark-peaks", "--format", "table", "-"},
         400},
        {"summary labelled", {"--peptide", "--label", "15N1", "--format", "summary", "-"}, 1500},
    };
    for (const JobsCase& c : peptides) {
        SCOPED_TRACE(std::string("peptide ") + c.name);
        ExpectSameAsOneJob(c.args, MixedSequences(c.count, residues, true, 17 + c.count));
    }
    ExpectSameAsOneJob({"--dna", "--five-prime", "phosphate", "--format", "csv", "-"},
                       MixedSequences(600, "ACGT", false, 29));
    ExpectSameAsOneJob({"--rna", "--resolution", "30000", "--format", "json", "-"},
                       MixedSequences(300, "ACGU", false, 31));
}

TEST(CliJobs, ManyLongListingsAndTheHeaderOnce) {
    // Listings of 93 KB, written out in several pieces while later formulas wait.
    std::string input;
    for (int i = 0; i < 40; ++i) input += i % 7 == 3 ? "Xq\n" : "C254H377N65O75S6\n";
    ExpectSameAsOneJob({"--fine", "--format", "csv", "--coverage", "0.999", "-"}, input);
    const CliRun run = RunCli({"--jobs", "3", "--format", "csv", "C6H6", "CH4"});
    EXPECT_EQ(run.out.find("formula,mass,intensity\n"), 0u);
    EXPECT_EQ(run.out.find("formula,", 1), std::string::npos);
}

TEST(CliJobs, FindValuesComeOutAsFromOneJob) {
    const std::string ranges = "C0-20 H0-40 N0-4 O0-6 S0-1";
    const JobsCase cases[] = {
        {"table", {"--find", "-", "--ranges", ranges, "--ion", "[M+H]+,[M+Na]+"}, 400},
        {"csv", {"--find", "-", "--ranges", ranges, "--format", "csv", "--top", "3"}, 400},
        {"json", {"--find", "-", "--ranges", ranges, "--format", "json", "--mda", "2"}, 400},
    };
    for (const JobsCase& c : cases) {
        SCOPED_TRACE(c.name);
        ExpectSameAsOneJob(c.args, MixedValues(c.count, 100, 400, 11));
    }
    // Values on the command line, and searches cut at their bound (status 1).
    ExpectSameAsOneJob({"--find", "195.0877,3000,217.0696,2500,90.5", "--ppm", "200", "--ranges",
                        "C0-200 H0-400 N0-40 O0-40 S0-10 P0-5 Cl0-5"},
                       "");
}

TEST(CliJobs, FindWithCompareComesOutAsFromOneJob) {
    const std::string path = ::testing::TempDir() + "quarvex_jobs_find_compare.csv";
    {
        std::ofstream file(path);
        file << "m/z,intensity\n";
        char line[64];
        for (const auto& p : test::EngineCentroids("C12H18Cl2N3O2", 1, 60000)) {
            std::snprintf(line, sizeof line, "%.6f,%.1f\n", p.mz, p.intensity);
            file << line;
        }
    }
    const std::string ranges = "C0-20 H0-40 N0-5 O0-5 P0-1 Cl0-2";
    for (const char* format : {"table", "csv", "json"}) {
        SCOPED_TRACE(format);
        ExpectSameAsOneJob({"--find", "-", "--ion", "[M+H]+", "--ranges", ranges, "--compare", path,
                            "--resolution", "60000", "--format", format, "--top", "4"},
                           MixedValues(120, 306.06, 306.09, 5));
    }
    std::remove(path.c_str());
}

TEST(OrderedJobs, ItemsOfUnevenLengthComeOutInOrderFromSeveralWorkers) {
    OrderedJobs jobs(3);
    std::vector<int> workerOf(500, -1);
    std::string written;
    const bool all = jobs.Run(
        [&](const OrderedJobs::Submit& submit) {
            for (int i = 0; i < 500; ++i) {
                submit([&, i](int worker) {
                    workerOf[static_cast<size_t>(i)] = worker;
                    if (i % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(300));
                    jobs.Mark(worker);
                    if (i % 5 == 0) jobs.Text(worker).err << "e" << i << ' ';
                    jobs.Text(worker).out += std::to_string(i) + ' ';
                    jobs.PublishMessages(worker);
                    return i != 123;
                });
            }
        },
        [&](std::string_view err, std::string_view out) {
            written += err;
            written += out;
        });
    std::string expected;
    for (int i = 0; i < 500; ++i) {
        if (i % 5 == 0) expected += "e" + std::to_string(i) + ' ';
        expected += std::to_string(i) + ' ';
    }
    EXPECT_EQ(written, expected);
    EXPECT_FALSE(all);  // item 123 failed
    EXPECT_GT(std::set<int>(workerOf.begin(), workerOf.end()).size(), 1u);
}

TEST(OrderedJobs, ALaterItemWaitsWhileItHoldsTooMuch) {
    // Item 1 publishes 3 pieces of 10 MB while item 0, the oldest, is still at work: the
    // second piece puts it over the bound, so it waits until item 0 is written.
    OrderedJobs jobs(2);
    std::atomic<bool> thirdPieceMade = false;
    bool madeBeforeFirstDone = false;
    std::size_t written = 0;
    jobs.Run(
        [&](const OrderedJobs::Submit& submit) {
            submit([&](int) {
                for (int i = 0; i < 30 && !thirdPieceMade; ++i)
                    std::this_thread::sleep_for(std::chrono::milliseconds(10));
                madeBeforeFirstDone = thirdPieceMade;
                return true;
            });
            submit([&](int worker) {
                for (int piece = 0; piece < 3; ++piece) {
                    if (piece == 2) thirdPieceMade = true;
                    jobs.Text(worker).out.assign(10 << 20, 'x');
                    jobs.Publish(worker);
                }
                return true;
            });
        },
        [&](std::string_view, std::string_view out) { written += out.size(); });
    EXPECT_FALSE(madeBeforeFirstDone);
    EXPECT_EQ(written, std::size_t{30} << 20);
}

TEST(CliJobs, BadJobCountsAreUsageErrors) {
    for (const char* jobs : {"0", "-1", "two", "257", ""}) {
        const CliRun run = RunCli({"--jobs", jobs, "C6H6"});
        EXPECT_EQ(run.status, 2) << jobs;
        EXPECT_NE(run.err.find("--jobs: N must be a whole number of threads from 1 to 256"),
                  std::string::npos)
            << run.err;
    }
    // The modes that run on one thread refuse it, naming both options.
    const std::vector<std::vector<std::string>> oneThread = {
        {"--plot", "x.svg", "C6H6"},    {"--print-table", "x.pdf", "C6H6"},
        {"--compare", "x.csv", "C6H6"}, {"--list-spectra", "x.csv"},
        {"--show-spectrum", "x.csv"},   {"--library", "x.csv"},
    };
    for (std::vector<std::string> args : oneThread) {
        const std::string mode = args[0];
        args.insert(args.begin(), {"--jobs", "2"});
        const CliRun run = RunCli(args);
        EXPECT_EQ(run.status, 2) << mode;
        EXPECT_NE(run.err.find(mode + " cannot be combined with --jobs"), std::string::npos)
            << run.err;
    }
}

}  // namespace
}  // namespace quarvex::cli
