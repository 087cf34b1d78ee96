// SPDX-License-Identifier: MIT
// Print, Copy Spec, SaveAs and Copy table over the memory and recording platform: what the
// dialogs are asked, what reaches the printer, the clipboard and the file.
#include "app/spectrum_commands.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/memory/memory_clipboard.h"
#include "platform/memory/memory_file_dialogs.h"
#include "platform/memory/recording_picture.h"
#include "platform/memory/recording_printer.h"
#include "tests/app/window_fixture.h"

namespace quarvex {
namespace {

using testing::Window;
using Message = platform::MemoryMessageBoxes::Message;
using Answer = platform::RecordingPrintDialogs::Answer;

bool Has(const std::vector<std::string>& log, const std::string& line) {
    return std::find(log.begin(), log.end(), line) != log.end();
}

// The log without the drawing calls: the dialog and the job's steps.
std::vector<std::string> JobSteps(const platform::CallLog& log) {
    std::vector<std::string> steps;
    for (const std::string& line : log) {
        if (line.rfind("PrintDialog", 0) == 0 || line.rfind("StartDoc", 0) == 0 ||
            line == "StartPage" || line == "EndPage" || line == "EndDoc") {
            steps.push_back(line);
        }
    }
    return steps;
}

TEST(SpectrumCommands, PrintAsksForPage1To1AndPrintsOnePageNamedTest) {
    struct Case {
        const char* name;
        Answer answer;
        std::vector<std::string> steps;
    } cases[] = {
        {"a printer",
         {platform::PrintDialogResult::Printer},
         {"PrintDialog printer", "StartDoc \"test\"", "StartPage", "EndPage", "EndDoc"}},
        {"a range that came back wider",
         {platform::PrintDialogResult::Printer, 4800, 6000, 600, 0, 3},
         {"PrintDialog printer", "StartDoc \"test\"", "StartPage", "EndPage", "EndDoc"}},
        {"cancelled", {platform::PrintDialogResult::Cancelled}, {"PrintDialog cancelled"}},
        {"failed", {platform::PrintDialogResult::Failed}, {"PrintDialog failed"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window window;
        platform::CallLog log;
        platform::RecordingPrintDialogs dialogs(&log);
        dialogs.Queue(c.answer);
        PrintSpectrum(window.dlg, dialogs);
        EXPECT_EQ(JobSteps(log), c.steps);
        ASSERT_EQ(dialogs.Requests().size(), 1u);
        const platform::PrintDialogRequest& request = dialogs.Requests()[0];
        EXPECT_FALSE(request.ownedByMainWindow);
        EXPECT_EQ(request.pDevMode, nullptr);
        EXPECT_TRUE(request.offerPageRange);
        EXPECT_EQ(request.fromPage, 1);
        EXPECT_EQ(request.minPage, 1);
        EXPECT_EQ(request.maxPage, 1);
        const bool printed = c.answer.result == platform::PrintDialogResult::Printer;
        // The page plot at the printer's size (4800 x 6000): title, m/z at 4800 - 32.
        EXPECT_EQ(Has(log, "TextOut 64,1 \"Isotope Model for : C6H6\""), printed);
        EXPECT_EQ(Has(log, "TextOut 4768,5984 \"m/z\""), printed);
        EXPECT_TRUE(window.messages.Messages().empty());
    }
}

TEST(SpectrumCommands, CopySpecPutsThePictureAtScreenSizeInOneEntry) {
    Window window;
    window.Calculate("ProGlyGlu");
    window.dlg.OnPositive();
    platform::RecordingPictureRecorder recorder(1280, 1024);
    platform::MemoryClipboard clipboard;
    platform::CallLog clipboardLog;
    clipboard.RecordTo(&clipboardLog);
    CopySpectrumPicture(window.dlg, recorder, clipboard);
    EXPECT_EQ(clipboardLog, std::vector<std::string>{"SetClipboardData image/svg+xml image/png"});
    const std::string picture = clipboard.Data("image/svg+xml");
    EXPECT_NE(picture.find("TextOut 64,1 \"Isotope Model for : ProGlyGlu +\"\n"),
              std::string::npos);
    EXPECT_NE(picture.find("TextOut 1248,1008 \"m/z\"\n"), std::string::npos);  // 1280 - 32
    EXPECT_TRUE(recorder.LastClean());

    // A clipboard that another program holds keeps what it had.
    clipboard.SetLocked(true);
    window.Calculate("C6H6");
    CopySpectrumPicture(window.dlg, recorder, clipboard);
    EXPECT_EQ(clipboard.Data("image/svg+xml"), picture);
    EXPECT_EQ(clipboard.Sets(), 1);
    EXPECT_TRUE(window.messages.Messages().empty());
}

TEST(SpectrumCommands, CopyTablePutsTheTextWithoutNul) {
    Window window;
    platform::MemoryClipboard clipboard;
    CopyTable(window.dlg, clipboard);
    ASSERT_EQ(clipboard.Formats().size(), 1u);
    EXPECT_EQ(clipboard.Formats()[0].mimeType, "text/plain");
    EXPECT_EQ(clipboard.Data("text/plain"), window.dlg.CopyTableText());
    EXPECT_EQ(clipboard.Data("text/plain").find('\0'), std::string::npos);
    EXPECT_EQ(clipboard.Data("text/plain").back(), '\n');

    clipboard.SetLocked(true);
    window.Calculate("H2O");
    CopyTable(window.dlg, clipboard);
    EXPECT_NE(clipboard.Data("text/plain").find("C6H6"), std::string::npos);
    EXPECT_EQ(clipboard.Sets(), 1);
}

TEST(SpectrumCommands, SaveAsProposesTheNameAndWritesTheReport) {
    char dirName[] = "/tmp/quarvex-saveas-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const std::filesystem::path dir = dirName;
    Window window;
    window.Calculate("C10H22(OH)3");
    platform::MemoryFileDialogs dialogs;

    dialogs.Queue(std::nullopt);  // Cancel
    SaveReportAs(window.dlg, dialogs);
    ASSERT_EQ(dialogs.Requests().size(), 1u);
    const platform::SaveDialogRequest& request = dialogs.Requests()[0];
    EXPECT_EQ(request.fileName, "iso distribution of C10H22(OH)3");
    EXPECT_EQ(request.defaultExtension, "txt");
    EXPECT_EQ(request.filter, "All Files (*.*)|*.*|Text files (*.txt)|*.txt|");
    EXPECT_TRUE(request.overwritePrompt);
    EXPECT_TRUE(request.hideReadOnly);
    EXPECT_TRUE(std::filesystem::is_empty(dir));

    const std::string path = (dir / "report.txt").string();
    dialogs.Queue(path);
    SaveReportAs(window.dlg, dialogs);
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    EXPECT_EQ(text.str(), window.dlg.ReportText());
    EXPECT_TRUE(window.messages.Messages().empty());

    dialogs.Queue((dir / "missing" / "report.txt").string());
    SaveReportAs(window.dlg, dialogs);
    EXPECT_EQ(window.messages.Messages(),
              (std::vector<Message>{
                  {"Invalid drive or directory", "File error", platform::MessageIcon::Question}}));
    std::filesystem::remove_all(dir);
}

// The save dialog opens where the last report of this run went: the platform's default
// (empty) before the first, and a failed or cancelled save does not move it.
TEST(SpectrumCommands, SaveAsStartsInTheFolderOfTheLastReport) {
    char dirName[] = "/tmp/quarvex-saveas-XXXXXX";
    ASSERT_NE(mkdtemp(dirName), nullptr);
    const std::filesystem::path dir = dirName;
    std::filesystem::create_directory(dir / "first");
    std::filesystem::create_directory(dir / "second");
    Window window;
    window.Calculate("C6H6");
    platform::MemoryFileDialogs dialogs;
    const struct {
        const char* name;
        std::optional<std::string> answer;  // nullopt: Cancel
        std::string opensIn;                // the request's directory
    } steps[] = {
        {"first save of the run", (dir / "first" / "a.txt").string(), ""},
        {"after a save into first", std::nullopt, (dir / "first").string()},
        {"cancelled: still first", (dir / "second" / "b.txt").string(), (dir / "first").string()},
        {"after a save into second", (dir / "missing" / "c.txt").string(),
         (dir / "second").string()},
        {"a failed save does not count", std::nullopt, (dir / "second").string()},
    };
    for (size_t i = 0; i < std::size(steps); ++i) {
        dialogs.Queue(steps[i].answer);
        SaveReportAs(window.dlg, dialogs);
        ASSERT_EQ(dialogs.Requests().size(), i + 1);
        EXPECT_EQ(dialogs.Requests()[i].directory, steps[i].opensIn) << steps[i].name;
    }
    EXPECT_EQ(window.messages.Messages().size(), 1u);  // the save into "missing"
    std::filesystem::remove_all(dir);
}

TEST(SpectrumCommands, TheProposedNameStaysAFileName) {
    const struct {
        const char* typed;
        const char* proposed;
    } cases[] = {
        {"C6H6", "iso distribution of C6H6"},
        {"C6H6/../../etc/x", "iso distribution of C6H6_.._.._etc_x"},
        {"/tmp/C6H6", "iso distribution of _tmp_C6H6"},
        {"CuSO4.5H2O", "iso distribution of CuSO4.5H2O"},
    };
    for (const auto& c : cases) EXPECT_EQ(ProposedReportName(c.typed), c.proposed) << c.typed;
}

}  // namespace
}  // namespace quarvex
