// SPDX-License-Identifier: MIT
// quarvex-cli-docs: writes quarvex-cli's manual page and bash completion from its option parser.
//
//   quarvex-cli-docs man VERSION DATE OUT.1      the roff page quarvex-cli(1)
//   quarvex-cli-docs completion OUT              the bash completion of quarvex-cli
//
// Both come from DescribeCommandLine (cli/options.h), the parser that --help prints, so an
// option added there is in the page and completes without anything else to edit. Each file is
// written beside OUT and renamed over it once complete.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/options.h"

namespace {

using quarvex::cli::CommandLineHelp;
using quarvex::cli::OptionHelp;

// Text for roff's fill mode: backslashes escaped, every hyphen a minus sign (options are
// typed with ASCII hyphens: "\-\-format" copies as "--format"), a control character at the
// start of a line neutralised.
std::string Roff(std::string_view text) {
    std::string out;
    for (const char c : text) {
        if (c == '\\') {
            out += "\\e";
        } else if (c == '-') {
            out += "\\-";
        } else {
            out += c;
        }
    }
    if (!out.empty() && (out.front() == '.' || out.front() == '\'')) out.insert(0, "\\&");
    return out;
}

std::string Bold(std::string_view text) { return "\\fB" + Roff(text) + "\\fR"; }
std::string Italic(std::string_view text) { return "\\fI" + Roff(text) + "\\fR"; }

std::vector<std::string> SplitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream stream{std::string(text)};
    while (std::getline(stream, line)) lines.push_back(line);
    return lines;
}

size_t Indent(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    return first == std::string_view::npos ? line.size() : first;
}

std::string Trimmed(std::string_view line) {
    const size_t first = line.find_first_not_of(' ');
    if (first == std::string_view::npos) return {};
    const size_t last = line.find_last_not_of(' ');
    return std::string(line.substr(first, last - first + 1));
}

// The help footer's paragraphs: runs of lines between blank lines.
std::vector<std::vector<std::string>> Paragraphs(std::string_view footer) {
    std::vector<std::vector<std::string>> paragraphs(1);
    for (const std::string& line : SplitLines(footer)) {
        if (Trimmed(line).empty()) {
            if (!paragraphs.back().empty()) paragraphs.emplace_back();
        } else {
            paragraphs.back().push_back(line);
        }
    }
    if (paragraphs.back().empty()) paragraphs.pop_back();
    return paragraphs;
}

// A list under a heading line ("Formats:", "Exit status:"): an entry at indent 2, "  csv  a
// header line ...", its term the first word; deeper lines continue the entry before.
// Lines at indent 0 after the list are a paragraph of their own.
void WriteTaggedList(std::ostream& out, const std::vector<std::string>& lines, size_t from) {
    bool after = false;
    for (size_t i = from; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (Indent(line) == 0) {
            if (!after) out << ".PP\n";
            after = true;
            out << Roff(Trimmed(line)) << '\n';
        } else if (Indent(line) == 2) {
            const std::string text = Trimmed(line);
            const size_t space = text.find(' ');
            out << ".TP\n" << Bold(text.substr(0, space)) << '\n';
            if (space != std::string::npos) out << Roff(Trimmed(text.substr(space))) << '\n';
        } else {
            out << Roff(Trimmed(line)) << '\n';
        }
    }
}

// A paragraph of filled text; indented lines in it (examples) are kept as they are.
void WriteParagraph(std::ostream& out, const std::vector<std::string>& lines) {
    out << ".PP\n";
    bool verbatim = false;
    for (const std::string& line : lines) {
        const bool indented = Indent(line) > 0;
        if (indented && !verbatim) out << ".RS 4\n.nf\n";
        if (!indented && verbatim) out << ".fi\n.RE\n";
        verbatim = indented;
        out << Roff(Trimmed(line)) << '\n';
    }
    if (verbatim) out << ".fi\n.RE\n";
}

bool IsHeading(const std::vector<std::string>& lines, std::string_view heading) {
    return !lines.empty() && lines.front() == heading;
}

// A heading line alone, followed by an indented list: "Formats:".
bool IsListHeading(const std::vector<std::string>& lines) {
    return lines.size() > 1 && Indent(lines[0]) == 0 && lines[0].back() == ':' &&
           lines[0].find(' ') == std::string::npos && Indent(lines[1]) == 2;
}

void WriteOptions(std::ostream& out, const std::vector<OptionHelp>& options) {
    for (const OptionHelp& option : options) {
        out << ".TP\n";
        if (option.names.empty()) {
            out << Italic(option.value) << " ...\n";
        } else {
            for (size_t i = 0; i < option.names.size(); ++i) {
                out << (i > 0 ? ", " : "") << Bold(option.names[i]);
            }
            if (!option.value.empty()) out << ' ' << Italic(option.value);
            out << '\n';
        }
        // --help's details follow its option list; here they come before it.
        std::string description = option.description;
        for (const auto& [from, to] :
             {std::pair<std::string_view, std::string_view>{"see below", "see DESCRIPTION"},
              {"default below", "default in DESCRIPTION"}}) {
            if (const size_t at = description.find(from); at != std::string::npos) {
                description.replace(at, from.size(), to);
            }
        }
        out << Roff(description) << '\n';
    }
}

void WriteManPage(std::ostream& out, const CommandLineHelp& help, std::string_view version,
                  std::string_view date) {
    out << ".\\\" Generated by quarvex-cli-docs from quarvex-cli's options; do not edit.\n";
    out << ".TH QUARVEX\\-CLI 1 \"" << Roff(date) << "\" \"quarvex " << Roff(version)
        << "\" \"User Commands\"\n";
    // Left-aligned and unhyphenated: options and formulas break only at spaces.
    out << ".nh\n.ad l\n";
    out << ".SH NAME\nquarvex\\-cli \\- isotope patterns and molecular weights of chemical "
           "formulas\n";
    // The short usage: each form with its continuation lines, "Usage:" and the last line left
    // out.
    out << ".SH SYNOPSIS\n";
    std::vector<std::string> forms;
    for (const std::string& line : SplitLines(help.usage)) {
        std::string text = Trimmed(line);
        if (text.rfind("Usage: ", 0) == 0) text = text.substr(7);
        if (text.rfind("Run ", 0) == 0 || text.empty()) continue;
        for (size_t at = text.find("  "); at != std::string::npos; at = text.find("  ", at)) {
            text.erase(at, 1);
        }
        if (text.rfind("quarvex-cli", 0) == 0 || forms.empty()) {
            forms.push_back(text);
        } else {
            forms.back() += ' ' + text;
        }
    }
    for (const std::string& form : forms) {
        const std::string program = "quarvex-cli";
        out << ".PP\n" << Bold(program) << Roff(form.substr(program.size())) << '\n';
    }
    out << ".SH DESCRIPTION\n" << Roff(help.summary) << '\n';
    const std::vector<std::vector<std::string>> paragraphs = Paragraphs(help.footer);
    for (const std::vector<std::string>& paragraph : paragraphs) {
        if (IsHeading(paragraph, "Exit status:") || IsHeading(paragraph, "Examples:")) continue;
        if (IsListHeading(paragraph)) {
            const std::string& heading = paragraph.front();
            out << ".SS " << Roff(heading.substr(0, heading.size() - 1)) << '\n';
            WriteTaggedList(out, paragraph, 1);
        } else {
            WriteParagraph(out, paragraph);
        }
    }
    out << ".SH OPTIONS\n";
    WriteOptions(out, help.options);
    out << ".SH EXIT STATUS\n";
    for (const std::vector<std::string>& paragraph : paragraphs) {
        if (IsHeading(paragraph, "Exit status:")) WriteTaggedList(out, paragraph, 1);
    }
    out << ".SH ENVIRONMENT\n"
           ".TP\n.B QUARVEX_RENDER_MODULE\n"
           "The rendering module that \\-\\-plot and \\-\\-print\\-table load, in place of "
           "libquarvex_render.so in ../lib/quarvex/ relative to the program's directory "
           "(/usr/lib/quarvex/ for /usr/bin/quarvex\\-cli).\n"
           ".TP\n.B XDG_CONFIG_HOME\n"
           "Where \\-\\-print\\-table reads the window's Print Setup: "
           "$XDG_CONFIG_HOME/Tarnveld Software quarvex/quarvex.ini, ~/.config by default.\n";
    out << ".SH EXAMPLES\n";
    for (const std::vector<std::string>& paragraph : paragraphs) {
        if (!IsHeading(paragraph, "Examples:")) continue;
        out << ".nf\n";
        for (size_t i = 1; i < paragraph.size(); ++i) out << Roff(Trimmed(paragraph[i])) << '\n';
        out << ".fi\n";
    }
    out << ".SH SEE ALSO\n.BR quarvex (1)\n";
}

// The words of a value that is a choice: "tof|orbitrap|fticr" and "all|none|rdbe,lewis"
// (lower-case words between | and ,); none for "FILE", "R[@M0]" or "index=N|scan=N|id=ID".
std::vector<std::string> Choices(std::string_view value) {
    std::vector<std::string> words(1);
    for (const char c : value) {
        if (c == '|' || c == ',') {
            if (words.back().empty()) return {};
            words.emplace_back();
        } else if (c >= 'a' && c <= 'z') {
            words.back() += c;
        } else {
            return {};
        }
    }
    if (words.size() < 2 || words.back().empty()) return {};
    return words;
}

std::string Joined(const std::vector<std::string>& words, std::string_view separator) {
    std::string text;
    for (const std::string& word : words) {
        if (!text.empty()) text += separator;
        text += word;
    }
    return text;
}

// The completion function: option names after "-", the choices after an option that has
// them (a comma list's last item after a comma), file names after one that takes a FILE, and
// nothing after the other options that take a value.
void WriteCompletion(std::ostream& out, const CommandLineHelp& help) {
    std::vector<std::string> names;
    std::vector<std::string> files;
    std::vector<std::string> free;
    std::vector<std::pair<std::string, std::vector<std::string>>> choices;
    for (const OptionHelp& option : help.options) {
        if (option.names.empty()) continue;
        names.insert(names.end(), option.names.begin(), option.names.end());
        if (option.value.empty()) continue;
        const std::string pattern = Joined(option.names, "|");
        if (option.value == "FILE") {
            files.push_back(pattern);
        } else if (std::vector<std::string> words = Choices(option.value); !words.empty()) {
            choices.emplace_back(pattern, std::move(words));
        } else {
            free.push_back(pattern);
        }
    }
    out << "# bash completion for quarvex-cli, generated by quarvex-cli-docs from its options.\n"
           "# SPDX-License-Identifier: MIT\n\n"
           "_quarvex_cli() {\n"
           "    local cur=${COMP_WORDS[COMP_CWORD]} prev=\n"
           "    ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}\n"
           "    # --format=csv: bash splits at \"=\" (COMP_WORDBREAKS).\n"
           "    if [[ $cur == = ]]; then\n"
           "        cur=\n"
           "    elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then\n"
           "        prev=${COMP_WORDS[COMP_CWORD - 2]}\n"
           "    fi\n"
           "    COMPREPLY=()\n"
           "    local words=\n"
           "    case $prev in\n";
    for (const auto& [pattern, words] : choices) {
        out << "    " << pattern << ") words='" << Joined(words, " ") << "' ;;\n";
    }
    out << "    " << Joined(files, "|") << ")\n"
        << "        compopt -o filenames 2>/dev/null || true\n"
           "        mapfile -t COMPREPLY < <(compgen -f -- \"$cur\")\n"
           "        return 0\n"
           "        ;;\n";
    out << "    " << Joined(free, "|") << ") return 0 ;;\n";
    out << "    esac\n"
           "    if [[ -n $words ]]; then\n"
           "        # A comma list (--rules rdbe,lewis): the item after the last comma.\n"
           "        local head=\n"
           "        [[ $cur == *,* ]] && head=${cur%,*},\n"
           "        mapfile -t COMPREPLY < <(compgen -P \"$head\" -W \"$words\" -- "
           "\"${cur##*,}\")\n"
           "        return 0\n"
           "    fi\n"
           "    if [[ $cur == -* ]]; then\n"
           "        mapfile -t COMPREPLY < <(compgen -W '"
        << Joined(names, " ")
        << "' -- \"$cur\")\n"
           "    fi\n"
           "    return 0\n"
           "}\n"
           "complete -F _quarvex_cli quarvex-cli\n";
}

// Writes `text` to `path` through a temporary file beside it: a failed run leaves no half
// file for the build to install.
bool WriteFile(const std::string& path, const std::string& text) {
    const std::string temporary = path + ".tmp";
    {
        std::ofstream file(temporary, std::ios::binary | std::ios::trunc);
        file << text;
        file.close();
        if (!file) {
            std::cerr << "quarvex-cli-docs: " << temporary << ": cannot be written\n";
            std::remove(temporary.c_str());
            return false;
        }
    }
    if (std::rename(temporary.c_str(), path.c_str()) != 0) {
        std::cerr << "quarvex-cli-docs: " << path << ": cannot be written\n";
        std::remove(temporary.c_str());
        return false;
    }
    return true;
}

constexpr const char* kUsage =
    "usage: quarvex-cli-docs man VERSION DATE OUT.1\n"
    "       quarvex-cli-docs completion OUT\n";

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::ostringstream text;
    std::string path;
    if (args.size() == 4 && args[0] == "man") {
        WriteManPage(text, quarvex::cli::DescribeCommandLine(), args[1], args[2]);
        path = args[3];
    } else if (args.size() == 2 && args[0] == "completion") {
        WriteCompletion(text, quarvex::cli::DescribeCommandLine());
        path = args[1];
    } else {
        std::cerr << kUsage;
        return 2;
    }
    return WriteFile(path, text.str()) ? 0 : 1;
}
