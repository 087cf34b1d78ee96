// SPDX-License-Identifier: MIT
// File dialogs answered by the test: each save dialog takes the next queued answer (a path,
// or a cancel when none is queued) and keeps the request it was shown.
#pragma once

#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "platform/file_dialogs.h"

namespace quarvex::platform {

class MemoryFileDialogs final : public FileDialogs {
  public:
    // The next save dialog confirms `path`; std::nullopt cancels it.
    void Queue(std::optional<std::string> path) { m_answers.push_back(std::move(path)); }

    bool GetSaveFileName(const SaveDialogRequest& request, std::string& path) override {
        m_requests.push_back(request);
        if (m_answers.empty() || !m_answers.front()) {
            if (!m_answers.empty()) m_answers.pop_front();
            return false;
        }
        path = *m_answers.front();
        m_answers.pop_front();
        return true;
    }

    const std::vector<SaveDialogRequest>& Requests() const { return m_requests; }

  private:
    std::deque<std::optional<std::string>> m_answers;
    std::vector<SaveDialogRequest> m_requests;
};

}  // namespace quarvex::platform
