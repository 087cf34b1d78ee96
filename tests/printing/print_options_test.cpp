// SPDX-License-Identifier: MIT
// The print options across runs: start-up loading, the "Print Setup" dialog's check boxes,
// fonts, sample and store writes, and OK against Cancel.
#include "printing/print_options.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "platform/memory/memory_font_dialogs.h"
#include "platform/memory/memory_list.h"
#include "platform/memory/memory_list_box.h"
#include "platform/memory/memory_settings.h"
#include "platform/memory/recording_device.h"
#include "platform/memory/recording_printer.h"
#include "printing/print_list_setup.h"

namespace quarvex {
namespace {

using platform::CallLog;
using platform::DevMode;
using platform::FontSpec;
using platform::Rect;

// Every key in these tests lives in this section, and the expected write logs show it as "Spectrum
// Globals/<key>".
constexpr const char* kSection = "Spectrum Globals";

// The dialog's window in memory: check boxes, the sample frame, repaints.
class MemorySetupView final : public PrintSetupView {
  public:
    // An id that was never set reads as unchecked, so a fresh view has every box clear until
    // OnInitDialog ticks them.
    bool IsDlgButtonChecked(int id) const override {
        const auto found = m_checks.find(id);
        return found != m_checks.end() && found->second;
    }
    void CheckDlgButton(int id, bool checked) override { m_checks[id] = checked; }
    // Only the sample frame has a rectangle; any other id gets an empty Rect.
    Rect GetControlRect(int id) const override { return id == IDC_SAMPLE ? m_rcSample : Rect{}; }
    // A move of the sample replaces m_rcSample, so a later GetControlRect sees the new frame.
    // Every move of any control is also appended to m_moves, which lets tests count them.
    void MoveControl(int id, const Rect& rect) override {
        if (id == IDC_SAMPLE) m_rcSample = rect;
        m_moves.push_back(rect);
    }
    // Counts repaint requests only; nothing is drawn here.
    void Invalidate() override { ++m_nInvalidations; }

    // What a click on an automatic check box does to the box itself.
    void Toggle(int id) { m_checks[id] = !IsDlgButtonChecked(id); }

    std::map<int, bool> m_checks;
    // (6+240)/2 = 123 and (34+260)/2 = 147, which gives the 234 x 226 frame centred at (123, 147)
    // that the Sample test draws on.
    Rect m_rcSample{6, 34, 240, 260};  // the "Sample" group box at its template size
    // Every MoveControl call in order, not only moves of the sample.
    std::vector<Rect> m_moves;
    int m_nInvalidations = 0;
};

// One run of the program: the printer loaded at start-up from the store, as the main dialog
// does it.
struct ProgramRun {
    platform::RecordingPrintDialogs dialogs;
    platform::MemoryList list;
    platform::MemoryListBox summary;
    // Declared after dialogs because members are built in declaration order and this initializer
    // takes dialogs.
    CPrintListCtrl printer{dialogs};

    // The store is read only here, so later writes to it don't reach this printer. Tests build a
    // new ProgramRun to see what the next start-up gets.
    explicit ProgramRun(const platform::MemorySettings& store) {
        LoadPrintOptions(printer, store, &list, &list, &summary);
    }
};

// The nine options of the printer, in the dialog's order (landscape from its block).
struct PrinterOptions {
    // Plain ints, so the 0/1 literals in the cases and the printer's int flags compare directly.
    int columnSeparators, lineSeparators, printHeader, landscape, resizeColumns, truncateColumns,
        printFooter, footerBackground, headerBackground;
    friend bool operator==(const PrinterOptions&, const PrinterOptions&) = default;
};
// Landscape has no flag of its own on the printer; it is read from the dev mode's orientation and
// turned into 1 or 0.
PrinterOptions OptionsOf(const CPrintListCtrl& p) {
    return {p.m_bColumnSeparators, p.m_bLineSeparators,
            p.m_bPrintHeader,      p.m_hDevMode->orientation == DevMode::kLandscape ? 1 : 0,
            p.m_bResizeColumns,    p.m_bTruncateColumns,
            p.m_bPrintFooter,      p.m_bFooterBackground,
            p.m_bHeaderBackground};
}

// The check boxes as the dialog opens, in the same order.
PrinterOptions ChecksOf(const MemorySetupView& view) {
    // The same field order as OptionsOf, so one PrinterOptions constant can be checked against the
    // printer and against the dialog.
    return {view.IsDlgButtonChecked(IDC_COLUMN_SEPARATORS),
            view.IsDlgButtonChecked(IDC_LINE_SEPARATORS),
            view.IsDlgButtonChecked(IDC_PRINT_HEADER),
            view.IsDlgButtonChecked(IDC_LANDSCAPE),
            view.IsDlgButtonChecked(IDC_RESIZE_COLUMNS),
            view.IsDlgButtonChecked(IDC_TRUNCATE_COLUMNS),
            view.IsDlgButtonChecked(IDC_PRINT_FOOTER),
            view.IsDlgButtonChecked(IDC_FOOTER_BACKGROUND),
            view.IsDlgButtonChecked(IDC_HEADER_BACKGROUND)};
}

// Column separators, print header, truncate columns and print footer are on at start-up. Line
// separators, landscape, resize columns and both backgrounds are off.
constexpr PrinterOptions kStartupDefaults{1, 0, 1, 0, 0, 1, 1, 0, 0};
// These differ from kStartupDefaults in line separators, landscape and resize columns. That
// difference is what a first-run Cancel carries into the store.
constexpr PrinterOptions kDialogDefaults{1, 1, 1, 1, 1, 1, 1, 0, 0};

// The "Print setup" button: the dialog opened, `act` done in it, then OK or Cancel; the
// window is destroyed either way.
bool PrintSetup(ProgramRun& run, platform::MemorySettings& store,
                platform::MemoryFontDialogs& fonts,
                const std::function<void(PrintList_Setup&, MemorySetupView&)>& act, bool ok,
                MemorySetupView* opened = nullptr) {
    return OnPrintSetup(run.printer, store, fonts, [&](PrintList_Setup& dlg) {
        MemorySetupView view;
        // Init comes first, so the boxes and the sample frame hold the opening state before `act`
        // clicks anything.
        dlg.OnInitDialog(view);
        // The copy is taken before `act` runs, so a caller sees the dialog as it opened, not as it
        // was left.
        if (opened) *opened = view;
        act(dlg, view);
        // OnOK runs only on OK. The Cancel tests still see the nine options written, so that write
        // does not depend on OnOK.
        if (ok) dlg.OnOK();
        // Runs on both paths, as a real window is destroyed whether OK or Cancel closed it.
        dlg.OnDestroy();
        return ok;
    });
}

TEST(PrintOptions, FirstRunPrinterAndDialog) {
    platform::MemorySettings store;
    ProgramRun run(store);
    EXPECT_EQ(OptionsOf(run.printer), kStartupDefaults);
    // The dev mode starts as {true, portrait}, which matches landscape 0 in kStartupDefaults.
    EXPECT_EQ(*run.printer.m_hDevMode, (DevMode{true, DevMode::kPortrait}));
    EXPECT_EQ(run.printer.m_szHeaderFace, "Times New Roman");
    EXPECT_EQ(run.printer.m_szFooterFace, "Times New Roman");
    EXPECT_EQ(run.printer.m_szListFace, "Times New Roman");
    EXPECT_EQ(run.printer.m_nHeaderPoints, 12);
    EXPECT_EQ(run.printer.m_nFooterPoints, 10);
    EXPECT_EQ(run.printer.m_nListPoints, 10);
    EXPECT_EQ(run.printer.m_crHeaderBackground, platform::Rgb(255, 0, 0));
    EXPECT_EQ(run.printer.m_crFooterBackground, platform::Rgb(255, 0, 0));
    // The printer keeps the list and the summary passed to LoadPrintOptions.
    EXPECT_EQ(run.printer.m_hListWnd, &run.list);
    EXPECT_EQ(run.printer.m_pSummaryList, &run.summary);

    // The first opening shows the dialog defaults; the fonts are the system font with the
    // default face and height 12; the point sizes are 12.
    platform::MemoryFontDialogs fonts;
    // Built straight on the empty store, outside OnPrintSetup, to see only what the dialog opens
    // with.
    PrintList_Setup dlg(store, fonts);
    MemorySetupView view;
    dlg.OnInitDialog(view);
    EXPECT_EQ(ChecksOf(view), kDialogDefaults);
    // Weight 700 comes with the system font; only the face and the height come from the defaults.
    const FontSpec expectedFont{"Times New Roman", 12, 700};
    EXPECT_EQ(dlg.m_lfHeader, expectedFont);
    EXPECT_EQ(dlg.m_lfFooter, expectedFont);
    EXPECT_EQ(dlg.m_lfList, expectedFont);
    EXPECT_EQ(dlg.m_nHeaderPoints, 12);
    EXPECT_EQ(dlg.m_nFooterPoints, 12);
    EXPECT_EQ(dlg.m_nListPoints, 12);
    // The dialog takes its sample rectangle from the view's control at init.
    EXPECT_EQ(dlg.m_rcSample, view.m_rcSample);
}

TEST(PrintOptions, CancelOnAFirstRunStoresTheDialogDefaults) {
    platform::MemorySettings store;
    platform::MemoryFontDialogs fonts;
    CallLog writes;
    // Recording starts before the first start-up, and the expected log holds only the nine closing
    // writes. So loading the options writes nothing.
    store.RecordTo(&writes);
    ProgramRun first(store);
    // Cancel with nothing clicked.
    EXPECT_FALSE(PrintSetup(
        first, store, fonts, [](PrintList_Setup&, MemorySetupView&) {}, false));
    EXPECT_EQ(OptionsOf(first.printer), kStartupDefaults);  // this run: unchanged
    // The nine option keys in dialog order, each written with its dialog default: seven 1s and the
    // two backgrounds at 0.
    const CallLog expected = {
        "WriteProfileInt Spectrum Globals/CheckCS 1", "WriteProfileInt Spectrum Globals/CheckLS 1",
        "WriteProfileInt Spectrum Globals/CheckPH 1", "WriteProfileInt Spectrum Globals/CheckPL 1",
        "WriteProfileInt Spectrum Globals/CheckRC 1", "WriteProfileInt Spectrum Globals/CheckTC 1",
        "WriteProfileInt Spectrum Globals/CheckPF 1", "WriteProfileInt Spectrum Globals/CheckPFR 0",
        "WriteProfileInt Spectrum Globals/CheckPHR 0"};
    EXPECT_EQ(writes, expected);
    // The next start-up prints with line separators, resized columns and in landscape.
    ProgramRun second(store);
    // The next start-up reads those values back, so line separators, landscape and resize columns
    // are now on.
    EXPECT_EQ(OptionsOf(second.printer), kDialogDefaults);
}

TEST(PrintOptions, CheckBoxesThenCancelOrOk) {
    struct Case {
        const char* name;
        int checkBox;
        bool ok;
        PrinterOptions printerThisRun;
        PrinterOptions nextOpening;
        PrinterOptions nextStartUp;
    };
    // The store starts with the start-up defaults written out.
    const Case cases[] = {
        {"untick Print Footer, Cancel: footer still printed in this run",
         IDC_PRINT_FOOTER,
         false,
         kStartupDefaults,
         {1, 0, 1, 0, 0, 1, 0, 0, 0},
         {1, 0, 1, 0, 0, 1, 0, 0, 0}},
        {"tick Resize columns, Cancel: its key keeps the value it had", IDC_RESIZE_COLUMNS, false,
         kStartupDefaults, kStartupDefaults, kStartupDefaults},
        {"tick Resize columns, OK",
         IDC_RESIZE_COLUMNS,
         true,
         {1, 0, 1, 0, 1, 1, 1, 0, 0},
         {1, 0, 1, 0, 1, 1, 1, 0, 0},
         {1, 0, 1, 0, 1, 1, 1, 0, 0}},
        {"tick landscape, OK",
         IDC_LANDSCAPE,
         true,
         {1, 0, 1, 1, 0, 1, 1, 0, 0},
         {1, 0, 1, 1, 0, 1, 1, 0, 0},
         {1, 0, 1, 1, 0, 1, 1, 0, 0}},
        {"tick the header background, Cancel: no handler, so nothing changes",
         IDC_HEADER_BACKGROUND, false, kStartupDefaults, kStartupDefaults, kStartupDefaults},
        {"tick the footer background, OK",
         IDC_FOOTER_BACKGROUND,
         true,
         {1, 0, 1, 0, 0, 1, 1, 1, 0},
         {1, 0, 1, 0, 0, 1, 1, 1, 0},
         {1, 0, 1, 0, 0, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettings store;
        // Each key is stored with its start-up default, so the case starts from a written section
        // rather than an empty one.
        for (const PrintOptionKey* key :
             {&kColumnSeparatorsKey, &kLineSeparatorsKey, &kPrintHeaderKey, &kLandscapeKey,
              &kResizeColumnsKey, &kTruncateColumnsKey, &kPrintFooterKey, &kFooterBackgroundKey,
              &kHeaderBackgroundKey}) {
            store.WriteProfileInt(kSection, key->key, key->startupDefault);
        }
        platform::MemoryFontDialogs fonts;
        ProgramRun run(store);
        // Only Print Footer and Landscape get their handler called after the toggle; the other
        // boxes only change state in the view.
        const auto click = [&](PrintList_Setup& dlg, MemorySetupView& view) {
            view.Toggle(c.checkBox);
            if (c.checkBox == IDC_PRINT_FOOTER) dlg.OnPrintFooter();
            if (c.checkBox == IDC_LANDSCAPE) dlg.OnLandscape();
        };
        EXPECT_EQ(PrintSetup(run, store, fonts, click, c.ok), c.ok);
        EXPECT_EQ(OptionsOf(run.printer), c.printerThisRun);
        // A second opening, cancelled at once, is used to read which boxes the stored values now
        // tick.
        MemorySetupView next;
        PrintSetup(
            run, store, fonts, [](PrintList_Setup&, MemorySetupView&) {}, false, &next);
        EXPECT_EQ(ChecksOf(next), c.nextOpening);
        // A fresh run built from the store stands for the next start-up.
        EXPECT_EQ(OptionsOf(ProgramRun(store).printer), c.nextStartUp);
    }
}

TEST(PrintOptions, FontChoice) {
    platform::MemorySettings store;
    platform::MemoryFontDialogs fonts;
    ProgramRun run(store);
    const FontSpec chosen{"Liberation Sans", -19, 700, true};
    // 145 tenths of a point come out as 14 points, not 15.
    fonts.Queue(platform::MemoryFontDialogs::Choice{chosen, 145});  // 14.5 points: 14
    // The second font dialog, for the list font, is cancelled.
    fonts.Queue(std::nullopt);                                      // the list font: Cancel
    CallLog writes;
    // Recording starts after start-up, so the log holds only what the setup dialog writes.
    store.RecordTo(&writes);
    ASSERT_TRUE(PrintSetup(
        run, store, fonts,
        [&](PrintList_Setup& dlg, MemorySetupView& view) {
            dlg.OnHeaderFont();
            EXPECT_EQ(dlg.m_lfHeader, chosen);
            EXPECT_EQ(dlg.m_nHeaderPoints, 14);
            // One repaint after the header font is chosen. The count is still 1 after the
            // cancelled list font, so a cancel doesn't repaint.
            EXPECT_EQ(view.m_nInvalidations, 1);
            dlg.OnListFont();
            EXPECT_EQ(dlg.m_lfList, (FontSpec{"Times New Roman", 12, 700}));
            EXPECT_EQ(dlg.m_nListPoints, 12);
            EXPECT_EQ(view.m_nInvalidations, 1);
        },
        true));
    // The font dialog opened on the system font with the stored face and height.
    ASSERT_EQ(fonts.Opened().size(), 2u);
    // The first dialog opened on face and height read from the empty store's defaults, with the
    // system weight.
    EXPECT_EQ(fonts.Opened()[0], (FontSpec{"Times New Roman", 12, 700}));
    // The store got the font's three keys at once, before the nine options at the close.
    ASSERT_GE(writes.size(), 3u);
    // The three header-font keys are written the moment the font is chosen, ahead of the closing
    // writes.
    EXPECT_EQ(CallLog(writes.begin(), writes.begin() + 3),
              (CallLog{"WriteProfileString Spectrum Globals/MIHeader Font Face Liberation Sans",
                       "WriteProfileInt Spectrum Globals/MIHeader Font height -19",
                       "WriteProfileInt Spectrum Globals/MIHeader Font pointsize 14"}));
    // 3 font keys + 9 option keys = 12. The cancelled list font wrote nothing.
    EXPECT_EQ(writes.size(), 12u);
    // After OK the printer has 14 points for the header and 12 for the fonts not chosen.
    EXPECT_EQ(run.printer.m_szHeaderFace, "Liberation Sans");
    EXPECT_EQ(run.printer.m_nHeaderPoints, 14);
    // After OK the printer gets the dialog's 12 points for the footer and list, even though
    // start-up gave them 10.
    EXPECT_EQ(run.printer.m_nFooterPoints, 12);
    EXPECT_EQ(run.printer.m_nListPoints, 12);
    // Every later start-up: 14, and the stored (default) 10 and 10.
    ProgramRun next(store);
    EXPECT_EQ(next.printer.m_szHeaderFace, "Liberation Sans");
    EXPECT_EQ(next.printer.m_nHeaderPoints, 14);
    // No footer or list font keys were written, so start-up falls back to its own defaults of 10
    // again.
    EXPECT_EQ(next.printer.m_nFooterPoints, 10);
    EXPECT_EQ(next.printer.m_nListPoints, 10);
    // The next opening shows the stored face and height, weight still the system font's.
    MemorySetupView view;
    PrintList_Setup dlg(store, fonts);
    dlg.OnInitDialog(view);
    EXPECT_EQ(dlg.m_lfHeader, (FontSpec{"Liberation Sans", -19, 700}));
    // Stored point size 14 is not used by the dialog; it shows 12 regardless.
    EXPECT_EQ(dlg.m_nHeaderPoints, 12);
}

TEST(PrintOptions, FontChosenThenCancelTakesEffectAtTheNextStartUp) {
    platform::MemorySettings store;
    platform::MemoryFontDialogs fonts;
    ProgramRun run(store);
    // 100 tenths is 10 points.
    fonts.Queue(platform::MemoryFontDialogs::Choice{{"Liberation Mono", -13, 400}, 100});
    PrintSetup(
        run, store, fonts, [](PrintList_Setup& dlg, MemorySetupView&) { dlg.OnListFont(); }, false);
    // Cancel keeps the running printer as it was.
    EXPECT_EQ(run.printer.m_szListFace, "Times New Roman");
    // The font keys were already written when the font was chosen, so the next start-up uses the
    // cancelled choice.
    EXPECT_EQ(ProgramRun(store).printer.m_szListFace, "Liberation Mono");
}

// A damaged "Spectrum Globals" section: what each value gives at start-up and in the dialog.
TEST(PrintOptions, CorruptSection) {
    struct Case {
        const char* name;
        const char* key;
        std::string value;
        std::string printerFace;  // header face at start-up
        int printerPoints;        // header points at start-up
        std::string dialogFace;   // header face in the dialog
        int dialogHeight;         // header height in the dialog
        int printHeader;          // CheckPH at start-up
    };
    // 300 characters: start-up keeps 254 of them and the dialog 31.
    const std::string longFace(300, 'F');
    // Point sizes in 1..500 are kept (500 works, 0, -14 and 501 fall back to 12). The dialog's
    // height takes -16 but rejects 0 and -9000. A bad option value gives the start-up default 1,
    // while "0" is honoured.
    const Case cases[] = {
        {"point size 0", "MIHeader Font pointsize", "0", "Times New Roman", 12, "Times New Roman",
         12, 1},
        {"negative point size", "MIHeader Font pointsize", "-14", "Times New Roman", 12,
         "Times New Roman", 12, 1},
        {"absurd point size", "MIHeader Font pointsize", "501", "Times New Roman", 12,
         "Times New Roman", 12, 1},
        {"largest point size", "MIHeader Font pointsize", "500", "Times New Roman", 500,
         "Times New Roman", 12, 1},
        {"point size not a number", "MIHeader Font pointsize", "big", "Times New Roman", 12,
         "Times New Roman", 12, 1},
        {"point size beyond int", "MIHeader Font pointsize", "99999999999", "Times New Roman", 12,
         "Times New Roman", 12, 1},
        {"height 0", "MIHeader Font height", "0", "Times New Roman", 12, "Times New Roman", 12, 1},
        {"negative height", "MIHeader Font height", "-16", "Times New Roman", 12, "Times New Roman",
         -16, 1},
        {"absurd height", "MIHeader Font height", "-9000", "Times New Roman", 12, "Times New Roman",
         12, 1},
        {"face of 300 characters", "MIHeader Font Face", longFace, std::string(254, 'F'), 12,
         std::string(31, 'F'), 12, 1},
        {"empty face", "MIHeader Font Face", "", "", 12, "", 12, 1},
        {"option not a number", "CheckPH", "yes", "Times New Roman", 12, "Times New Roman", 12, 1},
        {"option out of range", "CheckPH", "7", "Times New Roman", 12, "Times New Roman", 12, 1},
        {"option off", "CheckPH", "0", "Times New Roman", 12, "Times New Roman", 12, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettings store;
        // Numbers are stored as strings too, so the loaders must parse text and deal with
        // non-numbers and values beyond int.
        store.WriteProfileString(kSection, c.key, c.value);
        ProgramRun run(store);
        EXPECT_EQ(run.printer.m_szHeaderFace, c.printerFace);
        EXPECT_EQ(run.printer.m_nHeaderPoints, c.printerPoints);
        EXPECT_EQ(run.printer.m_bPrintHeader, c.printHeader);
        platform::MemoryFontDialogs fonts;
        PrintList_Setup dlg(store, fonts);
        MemorySetupView view;
        dlg.OnInitDialog(view);
        // The dialog reads only face and height from the store here, never the point size, which
        // is why dialogHeight stays 12 in every point-size case.
        EXPECT_EQ(dlg.m_lfHeader.face, c.dialogFace);
        EXPECT_EQ(dlg.m_lfHeader.height, c.dialogHeight);
    }
}

TEST(PrintOptions, LiveCheckBoxesAndTheLandscapeFrame) {
    platform::MemorySettings store;
    platform::MemoryFontDialogs fonts;
    PrintList_Setup dlg(store, fonts);
    MemorySetupView view;
    dlg.OnInitDialog(view);
    // Saved to check that ticking landscape again brings back the exact template frame.
    const Rect original = view.m_rcSample;
    // The dialog default is landscape: unticking narrows the frame, ticking restores it.
    view.Toggle(IDC_LANDSCAPE);
    dlg.OnLandscape();
    EXPECT_EQ(dlg.m_bLandscape, 0);
    // Portrait pulls both sides in by 10: 6 becomes 16 and 240 becomes 230, while top and bottom
    // stay put.
    EXPECT_EQ(view.m_rcSample, (Rect{16, 34, 230, 260}));
    view.Toggle(IDC_LANDSCAPE);
    dlg.OnLandscape();
    EXPECT_EQ(dlg.m_bLandscape, 1);
    EXPECT_EQ(view.m_rcSample, original);
    // One move and one repaint for each of the two OnLandscape calls.
    EXPECT_EQ(view.m_moves.size(), 2u);
    EXPECT_EQ(view.m_nInvalidations, 2);

    // The handlers run without toggling any box, so all four boxes stay checked.
    for (auto handler : {&PrintList_Setup::OnColumnSeparators, &PrintList_Setup::OnLineSeparators,
                         &PrintList_Setup::OnPrintHeader, &PrintList_Setup::OnPrintFooter}) {
        (dlg.*handler)();
    }
    // Each of the four starts at 1 from the dialog defaults and ends at 0, so these handlers don't
    // copy their box's state.
    EXPECT_EQ(
        dlg.m_bColumnSeparators + dlg.m_bLineSeparators + dlg.m_bPrintHeader + dlg.m_bPrintFooter,
        0);
    // 2 repaints from landscape + 4 from these handlers = 6.
    EXPECT_EQ(view.m_nInvalidations, 6);
}

// The sample as the dialog paints it, on a frame 234 x 226 at (6, 34): centre (123, 147).
TEST(PrintOptions, Sample) {
    struct Case {
        const char* name;
        int header, footer, columnSeparators, lineSeparators;
        CallLog drawing;  // texts and lines
    };
    const Case cases[] = {
        {"everything on",
         1,
         1,
         1,
         1,
         {"TextOut 123,44 \"Elemental Composition\"", "TextOut 123,54 \"Possible Comp\"",
          "TextOut 123,250 \"Page :          1/1/2005\"",
          "TextOut 123,148 \"| C6H6 | 200 | 0.11111 |\"", "MoveTo 11,147", "LineTo 235,147",
          "MoveTo 11,177", "LineTo 235,177"}},
        {"everything off: the list line without bars",
         0,
         0,
         0,
         0,
         {"TextOut 123,148 \" C6H6  200  0.11111 \""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        platform::MemorySettings store;
        platform::MemoryFontDialogs fonts;
        PrintList_Setup dlg(store, fonts);
        MemorySetupView view;
        dlg.OnInitDialog(view);
        // Set after init, overriding the dialog defaults, since OnPaint draws from these members.
        dlg.m_bPrintHeader = c.header;
        dlg.m_bPrintFooter = c.footer;
        dlg.m_bColumnSeparators = c.columnSeparators;
        dlg.m_bLineSeparators = c.lineSeparators;
        CallLog log;
        // The device is larger than the 234 x 226 frame, so nothing drawn inside the frame is cut
        // off.
        platform::RecordingDevice device(400, 300);
        device.RecordTo(&log);
        dlg.OnPaint(device);
        CallLog drawing;
        // Only text and line calls are compared. Pens, alignment and other state calls vary, and
        // only selected ones are looked for below.
        for (const std::string& line : log) {
            if (line.rfind("TextOut", 0) == 0 || line.rfind("MoveTo", 0) == 0 ||
                line.rfind("LineTo", 0) == 0) {
                drawing.push_back(line);
            }
        }
        EXPECT_EQ(drawing, c.drawing);
        EXPECT_TRUE(device.Clean());
        if (c.lineSeparators) {
            // With line separators on, the log must contain this exact pen creation.
            EXPECT_NE(std::find(log.begin(), log.end(), "CreatePen solid 2 #000000 = 6"),
                      log.end());
        }
        if (c.footer) {
            // The footer is drawn with centre|bottom alignment, so its y of 250 is the text's
            // bottom edge.
            EXPECT_NE(std::find(log.begin(), log.end(), "SetTextAlign center|bottom"), log.end());
        }
    }
}

}  // namespace
}  // namespace quarvex
