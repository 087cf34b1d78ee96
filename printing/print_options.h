// SPDX-License-Identifier: MIT
// The list-printing options (nine on/off options and three fonts) in the settings section
// "Spectrum Globals", their defaults, and the start-up step that loads them into the list
// printer.
#pragma once

#include <string>
#include <string_view>

#include "platform/list_box_lines.h"
#include "platform/list_rows.h"
#include "platform/settings_store.h"
#include "printing/print_list_ctrl.h"

namespace quarvex {

inline constexpr std::string_view kPrintOptionsSection = "Spectrum Globals";

// Controls of the "Print Setup" dialog (template 176).
inline constexpr int IDD_PRINT_SETUP = 176;
inline constexpr int IDC_SAMPLE = 1074;
inline constexpr int IDC_HEADER_FONT = 1094;
inline constexpr int IDC_FOOTER_FONT = 1093;
inline constexpr int IDC_LIST_FONT = 1098;
inline constexpr int IDC_LANDSCAPE = 1092;
inline constexpr int IDC_COLUMN_SEPARATORS = 1091;
inline constexpr int IDC_LINE_SEPARATORS = 1090;
inline constexpr int IDC_RESIZE_COLUMNS = 1089;
inline constexpr int IDC_PRINT_HEADER = 1088;
inline constexpr int IDC_TRUNCATE_COLUMNS = 1087;
inline constexpr int IDC_PRINT_FOOTER = 1095;
inline constexpr int IDC_HEADER_BACKGROUND = 1096;
inline constexpr int IDC_FOOTER_BACKGROUND = 1097;

// One on/off option: its key, the default when the key is missing at start-up and when it
// is missing as the dialog opens (they differ for four options), and its check box.
struct PrintOptionKey {
    const char* key;
    int startupDefault;
    int dialogDefault;
    int checkBoxId;
};

// In the order the dialog writes them when it closes.
inline constexpr PrintOptionKey kColumnSeparatorsKey{"CheckCS", 1, 1, IDC_COLUMN_SEPARATORS};
inline constexpr PrintOptionKey kLineSeparatorsKey{"CheckLS", 0, 1, IDC_LINE_SEPARATORS};
inline constexpr PrintOptionKey kPrintHeaderKey{"CheckPH", 1, 1, IDC_PRINT_HEADER};
inline constexpr PrintOptionKey kLandscapeKey{"CheckPL", 0, 1, IDC_LANDSCAPE};
inline constexpr PrintOptionKey kResizeColumnsKey{"CheckRC", 0, 1, IDC_RESIZE_COLUMNS};
inline constexpr PrintOptionKey kTruncateColumnsKey{"CheckTC", 1, 1, IDC_TRUNCATE_COLUMNS};
inline constexpr PrintOptionKey kPrintFooterKey{"CheckPF", 1, 1, IDC_PRINT_FOOTER};
inline constexpr PrintOptionKey kFooterBackgroundKey{"CheckPFR", 0, 0, IDC_FOOTER_BACKGROUND};
inline constexpr PrintOptionKey kHeaderBackgroundKey{"CheckPHR", 0, 0, IDC_HEADER_BACKGROUND};

// One font: face, height (the font dialog's character height in screen pixels, which only
// the dialog's sample uses) and point size (what the printer uses).
struct PrintFontKey {
    const char* faceKey;
    const char* heightKey;
    const char* pointsKey;
    int startupPoints;
    int buttonId;
};
inline constexpr PrintFontKey kHeaderFontKey{"MIHeader Font Face", "MIHeader Font height",
                                             "MIHeader Font pointsize", 12, IDC_HEADER_FONT};
inline constexpr PrintFontKey kFooterFontKey{"MIFooter Font Face", "MIFooter Font height",
                                             "MIFooter Font pointsize", 10, IDC_FOOTER_FONT};
inline constexpr PrintFontKey kListFontKey{"MIList Font Face", "MIList Font height",
                                           "MIList Font pointsize", 10, IDC_LIST_FONT};

inline constexpr std::string_view kDefaultFace = "Times New Roman";
inline constexpr int kDialogDefaultHeight = 12;  // screen pixels
inline constexpr int kDialogPoints = 12;         // the dialog's point sizes before a choice
// Sizes beyond this (points, or screen pixels for a height) are taken for damage.
inline constexpr int kMaxFontSize = 500;

// An on/off value as stored: any non-zero integer is on. A value that is not an integer is
// the default.
int ReadPrintOption(const platform::SettingsStore& store, const PrintOptionKey& key,
                    bool atStartUp);
// A stored face, cut to `maxLength` characters (31 in the dialog, 254 in the printer).
std::string ReadFace(const platform::SettingsStore& store, const PrintFontKey& key,
                     size_t maxLength);
// A stored point size; 0, negative or over kMaxFontSize points gives the start-up default.
int ReadPointSize(const platform::SettingsStore& store, const PrintFontKey& key);
// A stored height; 0 or beyond kMaxFontSize pixels either way gives the dialog default 12.
int ReadFontHeight(const platform::SettingsStore& store, const PrintFontKey& key);

// The start-up step of the main dialog: attaches the results list and the summary list box
// to the printer and gives it the stored options (start-up defaults where keys are
// missing), the orientation and red band backgrounds.
void LoadPrintOptions(CPrintListCtrl& printer, const platform::SettingsStore& store,
                      platform::ListRows* list, platform::ListHeader* header,
                      platform::ListBoxLines* summaryList);

}  // namespace quarvex
