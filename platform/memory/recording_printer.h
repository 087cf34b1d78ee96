// SPDX-License-Identifier: MIT
// Print dialogs answered by the test and printers that record their jobs: each job's calls
// go into the shared call log after the drawing calls, with StartDoc, StartPage, EndPage and
// EndDoc as lines of their own.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/memory/recording_device.h"
#include "platform/printer.h"

namespace quarvex::platform {

class RecordingPrinter final : public PrinterDevice {
  public:
    RecordingPrinter(int width, int height, int logPixelsY, CallLog* log)
        : m_device(width, height, logPixelsY) {
        m_device.RecordTo(log);
        m_pLog = log;
    }

    Size GetTextExtent(std::string_view text) const override {
        return m_device.GetTextExtent(text);
    }
    int GetDeviceCaps(DeviceCap cap) const override { return m_device.GetDeviceCaps(cap); }
    unsigned SetTextAlign(unsigned align) override { return m_device.SetTextAlign(align); }
    BkMode SetBkMode(BkMode mode) override { return m_device.SetBkMode(mode); }
    ColorRef SetTextColor(ColorRef color) override { return m_device.SetTextColor(color); }
    ColorRef SetBkColor(ColorRef color) override { return m_device.SetBkColor(color); }
    ObjectHandle CreatePen(const PenSpec& pen) override { return m_device.CreatePen(pen); }
    ObjectHandle CreateFont(const FontSpec& font) override { return m_device.CreateFont(font); }
    ObjectHandle SelectObject(ObjectHandle object) override {
        return m_device.SelectObject(object);
    }
    bool DeleteObject(ObjectHandle object) override { return m_device.DeleteObject(object); }
    bool GetFontSpec(ObjectHandle font, FontSpec& spec) const override {
        return m_device.GetFontSpec(font, spec);
    }
    void MoveTo(int x, int y) override { m_device.MoveTo(x, y); }
    void LineTo(int x, int y) override { m_device.LineTo(x, y); }
    void TextOut(int x, int y, std::string_view text) override { m_device.TextOut(x, y, text); }
    void FillRect(const Rect& rect, ColorRef color) override { m_device.FillRect(rect, color); }
    void FrameRect(const Rect& rect, ColorRef color) override { m_device.FrameRect(rect, color); }
    int DrawText(std::string_view text, const Rect& rect, unsigned format) override {
        return m_device.DrawText(text, rect, format);
    }

    bool StartDoc(std::string_view documentName) override {
        return Step("StartDoc \"" + std::string(documentName) + "\"", JobStep::StartDoc);
    }
    bool StartPage() override { return Step("StartPage", JobStep::StartPage); }
    bool EndPage() override { return Step("EndPage", JobStep::EndPage); }
    bool EndDoc() override { return Step("EndDoc", JobStep::EndDoc); }

    // A job that fails: `step` returns false from its `nth` call on (1-based), as a spooler
    // that cannot take the job, or a file that cannot be written, would.
    enum class JobStep { StartDoc, StartPage, EndPage, EndDoc };
    void FailStep(JobStep step, int nth = 1) {
        m_failStep = step;
        m_nFailFrom = nth;
    }

    RecordingDevice& Device() { return m_device; }
    bool PrintsToFile() const override { return m_bToFile; }
    void SetPrintsToFile(bool toFile) { m_bToFile = toFile; }

  private:
    void Log(std::string line) {
        if (m_pLog) m_pLog->push_back(std::move(line));
    }
    bool Step(std::string line, JobStep step) {
        const bool fails = m_nFailFrom > 0 && step == m_failStep && ++m_nCalls >= m_nFailFrom;
        Log(fails ? line + " failed" : std::move(line));
        return !fails;
    }

    RecordingDevice m_device;
    CallLog* m_pLog = nullptr;
    JobStep m_failStep = JobStep::StartDoc;
    int m_nFailFrom = 0;  // 0: nothing fails
    int m_nCalls = 0;     // calls of the failing step so far
    bool m_bToFile = false;
};

// Answers each print dialog with the next queued answer (Cancelled when none is queued),
// and keeps every request it was shown.
class RecordingPrintDialogs final : public PrintDialogs {
  public:
    struct Answer {
        PrintDialogResult result = PrintDialogResult::Cancelled;
        int width = 4800;  // printable area, device units (8 x 10 inches at 600 dpi)
        int height = 6000;
        int logPixelsY = 600;
        int orientation = 0;  // written into the request's DevMode when not 0
        int toPage = 0;       // written into the request's toPage when not 0
        bool toFile = false;  // the printer is a file (PrintsToFile)
    };

    explicit RecordingPrintDialogs(CallLog* log = nullptr, int screenLogPixelsY = 96)
        : m_pLog(log), m_nScreenLogPixelsY(screenLogPixelsY) {}

    void Queue(const Answer& answer) { m_answers.push_back(answer); }

    PrintDialogResult ShowPrintDialog(PrintDialogRequest& request,
                                      std::unique_ptr<PrinterDevice>& printer) override {
        m_requests.push_back(request);
        if (request.pDevMode) m_devModesSeen.push_back(*request.pDevMode);
        Answer answer;
        if (!m_answers.empty()) {
            answer = m_answers.front();
            m_answers.erase(m_answers.begin());
        }
        if (m_pLog) {
            m_pLog->push_back(answer.result == PrintDialogResult::Printer ? "PrintDialog printer"
                              : answer.result == PrintDialogResult::Cancelled
                                  ? "PrintDialog cancelled"
                                  : "PrintDialog failed");
        }
        if (answer.result != PrintDialogResult::Printer) return answer.result;
        if (answer.orientation != 0 && request.pDevMode) {
            request.pDevMode->hasOrientation = true;
            request.pDevMode->orientation = answer.orientation;
        }
        if (answer.toPage != 0) request.toPage = answer.toPage;
        auto recording = std::make_unique<RecordingPrinter>(answer.width, answer.height,
                                                            answer.logPixelsY, m_pLog);
        recording->SetPrintsToFile(answer.toFile);
        printer = std::move(recording);
        return answer.result;
    }
    int ScreenLogPixelsY() const override { return m_nScreenLogPixelsY; }

    const std::vector<PrintDialogRequest>& Requests() const { return m_requests; }
    // The orientation blocks as each dialog received them.
    const std::vector<DevMode>& DevModesSeen() const { return m_devModesSeen; }

  private:
    CallLog* m_pLog;
    int m_nScreenLogPixelsY;
    std::vector<Answer> m_answers;
    std::vector<PrintDialogRequest> m_requests;
    std::vector<DevMode> m_devModesSeen;
};

}  // namespace quarvex::platform
