// SPDX-License-Identifier: MIT
#include "platform/dialog_template.h"

#include <algorithm>
#include <charconv>

namespace quarvex::platform {

namespace {

struct KindName {
    ControlKind kind;
    const char* name;
};

constexpr KindName kKindNames[] = {
    {ControlKind::Edit, "edit"},         {ControlKind::Static, "static"},
    {ControlKind::ListView, "listview"}, {ControlKind::ListBox, "listbox"},
    {ControlKind::PushButton, "button"}, {ControlKind::DefPushButton, "defbutton"},
    {ControlKind::GroupBox, "groupbox"}, {ControlKind::RadioButton, "radio"},
    {ControlKind::CheckBox, "checkbox"}, {ControlKind::Icon, "icon"},
};

// Splits a line into words; a word in double quotes may hold blanks, and "" inside it is one
// quote. False on an unterminated quote.
bool SplitWords(std::string_view line, std::vector<std::string>& words) {
    words.clear();
    size_t i = 0;
    while (i < line.size()) {
        const char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
            continue;
        }
        std::string word;
        if (c == '"') {
            ++i;
            bool closed = false;
            while (i < line.size()) {
                if (line[i] == '"') {
                    if (i + 1 < line.size() && line[i + 1] == '"') {
                        word += '"';
                        i += 2;
                        continue;
                    }
                    ++i;
                    closed = true;
                    break;
                }
                word += line[i++];
            }
            if (!closed) return false;
        } else {
            while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') {
                word += line[i++];
            }
        }
        words.push_back(std::move(word));
    }
    return true;
}

bool ReadInt(const std::string& word, int& value) {
    const char* end = word.data() + word.size();
    const auto [ptr, error] = std::from_chars(word.data(), end, value);
    return error == std::errc() && ptr == end;
}

bool Contains(const std::vector<std::string>& styles, std::string_view style) {
    return std::find(styles.begin(), styles.end(), style) != styles.end();
}

}  // namespace

bool ControlTemplate::HasStyle(std::string_view style) const { return Contains(styles, style); }

bool DialogTemplate::HasStyle(std::string_view style) const { return Contains(styles, style); }

const ControlTemplate* DialogTemplate::Find(int controlId) const {
    for (const ControlTemplate& control : controls) {
        if (control.id == controlId && controlId != -1) return &control;
    }
    return nullptr;
}

const char* ControlKindName(ControlKind kind) {
    for (const KindName& k : kKindNames) {
        if (k.kind == kind) return k.name;
    }
    return "?";
}

bool ParseDialogTemplate(std::string_view text, DialogTemplate& out, std::string& error) {
    out = DialogTemplate{};
    DialogTemplate dialog;
    std::vector<std::string> words;
    bool haveDialog = false;
    int lineNumber = 0;
    auto fail = [&](const std::string& reason) {
        error = "line " + std::to_string(lineNumber) + ": " + reason;
        return false;
    };

    size_t start = 0;
    while (start <= text.size()) {
        size_t end = text.find('\n', start);
        if (end == std::string_view::npos) end = text.size();
        const std::string_view line = text.substr(start, end - start);
        start = end + 1;
        ++lineNumber;

        if (!SplitWords(line, words)) return fail("unterminated text");
        if (words.empty() || words[0][0] == '#') continue;
        const std::string& keyword = words[0];
        if (keyword == "dialog") {
            if (haveDialog) return fail("a second 'dialog' line");
            if (words.size() != 4 || !ReadInt(words[1], dialog.id) ||
                !ReadInt(words[2], dialog.cx) || !ReadInt(words[3], dialog.cy) || dialog.cx <= 0 ||
                dialog.cy <= 0) {
                return fail("'dialog' needs an id, a width and a height");
            }
            haveDialog = true;
            continue;
        }
        if (!haveDialog) return fail("'" + keyword + "' before the 'dialog' line");
        if (keyword == "caption") {
            if (words.size() != 2) return fail("'caption' needs one text");
            dialog.caption = words[1];
        } else if (keyword == "font") {
            if (words.size() != 3 || !ReadInt(words[1], dialog.pointSize) ||
                dialog.pointSize <= 0) {
                return fail("'font' needs a point size and a face");
            }
            dialog.face = words[2];
        } else if (keyword == "style") {
            dialog.styles.assign(words.begin() + 1, words.end());
        } else if (keyword == "control") {
            ControlTemplate control;
            if (words.size() < 8) return fail("'control' needs id, kind, text, x, y, cx, cy");
            if (!ReadInt(words[1], control.id) || control.id < -1) return fail("bad id");
            const auto kind = std::find_if(std::begin(kKindNames), std::end(kKindNames),
                                           [&](const KindName& k) { return words[2] == k.name; });
            if (kind == std::end(kKindNames)) return fail("unknown kind '" + words[2] + "'");
            control.kind = kind->kind;
            control.text = words[3];
            DialogUnitRect& r = control.rect;
            if (!ReadInt(words[4], r.x) || !ReadInt(words[5], r.y) || !ReadInt(words[6], r.cx) ||
                !ReadInt(words[7], r.cy) || r.cx < 0 || r.cy < 0) {
                return fail("bad position");
            }
            if (control.id != -1 && dialog.Find(control.id) != nullptr) {
                return fail("id " + words[1] + " used twice");
            }
            control.styles.assign(words.begin() + 8, words.end());
            dialog.controls.push_back(std::move(control));
        } else {
            return fail("unknown statement '" + keyword + "'");
        }
    }
    if (!haveDialog) {
        lineNumber = 0;
        return fail("no 'dialog' line");
    }
    out = std::move(dialog);
    error.clear();
    return true;
}

}  // namespace quarvex::platform
